// The Analysis tab of a document window: where the message came from and whether it is genuine,
// as the analysis model reads it, each line saying whether it was checked here or only claimed.
// It reads the message the first time it is shown, and again when a DKIM key is added.
#pragma once

#include <QWidget>

#include "analysis/dkim_check.h"

class CQuorlenDoc;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorlen::analysis {
struct MessageAnalysis;
}

class AnalysisPane : public QWidget {
    Q_OBJECT

  public:
    explicit AnalysisPane(CQuorlenDoc& document, QWidget* parent = nullptr);
    ~AnalysisPane() override;

    // Reads the message (again) with the keys given so far and fills the tree.
    void Refresh();
    // Adds the key in `file` (TXT record text or PEM) for `keyName`
    // ("sel._domainkey.example.org"); false, with nothing changed, when the file cannot be read.
    bool AddKey(const QString& keyName, const QString& file);
    // The indicator lines Copy indicators puts on the clipboard.
    QString IndicatorText() const;

    QTreeWidget* Tree() const { return tree_; }
    bool IsFilled() const { return filled_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Fill(const quorlen::analysis::MessageAnalysis& analysis);
    void OnCopyIndicators();
    void OnAddKey();

    CQuorlenDoc& document_;
    quorlen::analysis::DkimKeys keys_;
    QTreeWidget* tree_ = nullptr;
    QLabel* summary_ = nullptr;
    QCheckBox* defang_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* addKey_ = nullptr;
    QStringList keyNames_;  // of the message's signatures, for Add DKIM key
    QString indicators_;
    QString defangedIndicators_;
    bool filled_ = false;
};
