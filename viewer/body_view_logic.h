// The body pane's logic (CQuorlenView): the text body at first, then Text, HTML or Raw on command.
#pragma once

#include "viewer/quorlen_doc.h"
#include "viewer/status_line.h"
#include "viewer/text_pane.h"
#include "viewer/view_mode_flags.h"

class BodyViewLogic {
public:
    BodyViewLogic(CQuorlenDoc& document, TextPane& pane, StatusLine& status, ViewModeFlags& flags);

    void OnInitialUpdate();
    void OnActivateView(bool activate);
    void ShowTextBody();
    void ShowHtmlBody();
    void ShowRaw();

    CQuorlenDoc& GetDocument() { return document_; }

private:
    CQuorlenDoc& document_;
    TextPane& pane_;
    StatusLine& status_;
    ViewModeFlags& flags_;
};
