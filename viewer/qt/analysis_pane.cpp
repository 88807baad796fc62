/*
 * Turns one analysis of the open message into a tree of sections, a one-line summary and two
 * ready-made indicator texts. Refresh() runs the analyzer over the file's bytes, the document's
 * message and the keys gathered so far, and Fill() rebuilds what is on screen from the result,
 * which is then dropped. The Add functions append their sections at the end of the tree, so the
 * order of the calls in Fill() is the order on screen. Adding a key stores it in keys_ and goes
 * through Refresh() again, so that the signatures are judged anew with it.
 */
#include "viewer/qt/analysis_pane.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analysis/indicator_text.h"
#include "analysis/message_analysis.h"
#include "viewer/quorlen_doc.h"

namespace {

using namespace quorlen::analysis;

// The standing shown in the third column: kClaimed marks what the message's own fields say,
// kChecked what was worked out here. Some rows put a rule, a reason or nothing there instead.
const QString kChecked = QStringLiteral("checked here");
const QString kClaimed = QStringLiteral("claimed");

// The size is passed along, so a NUL inside a value does not cut the text short.
QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Info leaves the switch for the grey below, which also serves a value outside the enumerators.
// With no default label, a compiler can point out a level added later.
QColor LevelColor(Level level) {
    switch (level) {
        case Level::High:
            return QColor(0xB0, 0x00, 0x20);
        case Level::Medium:
            return QColor(0xA0, 0x60, 0x00);
        case Level::Low:
            return QColor(0x30, 0x50, 0x90);
        case Level::Info:
            break;
    }
    return QColor(0x60, 0x60, 0x60);
}

// A row under `parent`: what, its value, and whether it was checked here or only claimed.
QTreeWidgetItem* Row(QTreeWidgetItem* parent, const QString& what, const QString& value,
                     const QString& standing = QString()) {
    // The constructor appends the item to its parent, which owns it from then on. The tooltip
    // repeats the value because the column may be too narrow for it; some callers overwrite it
    // with something fuller.
    auto* item = new QTreeWidgetItem(parent, {what, value, standing});
    item->setToolTip(1, value);
    return item;
}

// A top-level item with an empty value column. The tree owns it, and the caller hangs its rows
// beneath it.
QTreeWidgetItem* Section(QTreeWidget* tree, const QString& title, const QString& standing) {
    auto* item = new QTreeWidgetItem(tree, {title, QString(), standing});
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    return item;
}

// Picks the unit by size: seconds below two minutes, whole minutes below two hours, else hours
// with one decimal. So 119 gives 119 s, 150 gives 2 min since the division drops the rest, 9000
// gives 2.5 h, and an absent value gives a dash.
QString Seconds(const std::optional<int64_t>& seconds) {
    if (!seconds) {
        return QStringLiteral("–");
    }
    const int64_t value = *seconds;
    // The thresholds work on the magnitude and the sign goes back on at the end. Compared
    // directly, -9000 would be below 120 and come out in seconds instead of as −2.5 h.
    const int64_t magnitude = value < 0 ? -value : value;
    QString text = magnitude < 120    ? QStringLiteral("%1 s").arg(magnitude)
                   : magnitude < 7200 ? QStringLiteral("%1 min").arg(magnitude / 60)
                                      : QStringLiteral("%1 h").arg(magnitude / 3600.0, 0, 'f', 1);
    return value < 0 ? QStringLiteral("−") + text : text;
}

QString Joined(const std::vector<std::string>& values, const QString& separator) {
    QStringList list;
    for (const std::string& value : values) {
        list << Text(value);
    }
    return list.join(separator);
}

// Hops are listed in the order the chain holds them and numbered from 1. Their rows are claimed,
// while the totals below them are computed and so marked as checked.
void AddHops(QTreeWidget* tree, const MessageAnalysis& analysis) {
    const ReceivedChain& chain = analysis.received;
    QTreeWidgetItem* section = Section(
        tree, QStringLiteral("Received chain (%1 hops, oldest first)").arg(chain.hops.size()),
        kClaimed);
    for (std::size_t i = 0; i < chain.hops.size(); ++i) {
        const Hop& hop = chain.hops[i];
        QString value = Text(hop.from.empty() ? std::string("?") : hop.from) +
                        QStringLiteral(" → ") + Text(hop.by.empty() ? std::string("?") : hop.by);
        if (!hop.ip.empty()) {
            value += QStringLiteral("  [%1]").arg(Text(hop.ip));
        }
        value += QStringLiteral("  %1").arg(Text(hop.with));
        // tls has three states: without a value nothing is printed, so an unknown is not mistaken
        // for no TLS.
        if (hop.tls) {
            value += *hop.tls ? QStringLiteral(" (TLS)") : QStringLiteral(" (no TLS)");
        }
        if (hop.time) {
            value += QStringLiteral("  %1").arg(Text(hop.time->IsoUtc()));
        }
        if (hop.delaySeconds) {
            value += QStringLiteral("  +%1").arg(Seconds(hop.delaySeconds));
        }
        QTreeWidgetItem* row = Row(section, QStringLiteral("Hop %1").arg(i + 1), value, kClaimed);
        if (!hop.flags.empty()) {
            // Replaces the plain standing set by Row(); the flags a and b give claimed · a, b.
            row->setText(
                2, kClaimed + QStringLiteral(" · ") + Joined(hop.flags, QStringLiteral(", ")));
            row->setForeground(2, LevelColor(Level::Medium));
        }
        // Takes the place of the composed value that Row() put in the tooltip.
        row->setToolTip(1, Text(hop.field));
    }
    // These two rows appear even for an empty chain; Seconds() shows a dash for a time that is
    // absent.
    Row(section, QStringLiteral("Total transit"), Seconds(chain.totalTransitSeconds), kChecked);
    Row(section, QStringLiteral("Date to first hop"), Seconds(chain.dateToFirstHopSeconds),
        kChecked);
    if (!chain.firstExternalIp.empty()) {
        Row(section, QStringLiteral("First external IP"), Text(chain.firstExternalIp), kChecked);
    }
}

// Makes one row per results field, its results run together as method=result, such as spf=pass and
// dkim=fail, then one per Received-SPF field. These rows stay claimed: the verdicts are passed on
// as the fields state them, not worked out again.
void AddAuthentication(QTreeWidget* tree, const MessageAnalysis& analysis) {
    QTreeWidgetItem* section = Section(tree, QStringLiteral("Authentication results"), kClaimed);
    for (const AuthResultsField& field : analysis.authenticationResults) {
        QStringList results;
        for (const AuthResult& result : field.results) {
            results << Text(result.method + "=" + result.result);
        }
        // Hop numbers start at 1, as in AddHops(), which leaves 0 to mean that no hop is credited
        // with the field. The colour below follows the separate forgeable flag, not this number.
        const QString who = field.addedByHop == 0
                                ? QStringLiteral("below the first hop: forgeable")
                                : QStringLiteral("added by hop %1").arg(field.addedByHop);
        QTreeWidgetItem* row =
            Row(section, Text(field.authservId), results.join(QStringLiteral("  ")),
                kClaimed + QStringLiteral(" · ") + who);
        if (field.forgeable) {
            row->setForeground(2, LevelColor(Level::Medium));
        }
    }
    for (const ReceivedSpf& spf : analysis.receivedSpf) {
        Row(section, QStringLiteral("Received-SPF"), Text(spf.result + " " + spf.comment),
            kClaimed);
    }
    // Asked of the section rather than of one list, so the placeholder appears only if both loops
    // above added nothing.
    if (section->childCount() == 0) {
        Row(section, QStringLiteral("(none)"), QString());
    }
}

// What t= and x= say against the message's own time, or nothing when there is nothing to say.
QString SignatureTimes(const DkimCheck& check) {
    // Each remark starts with its own separator, so callers append the result directly and a
    // signature with nothing to remark on adds nothing. The x= and t= tests are independent, and
    // both remarks may appear.
    QString times;
    // The time compared against and where it came from, in parentheses. It stays empty without a
    // reference time, which has to be tested before it is dereferenced.
    const QString against =
        check.referenceTime
            ? QStringLiteral(" (%1 %2)")
                  .arg(Text(check.timeReference),
                       Text(quorlen::analysis::MailDate{*check.referenceTime, 0}.IsoUtc()))
            : QString();
    if (check.expiry == "expired") {
        times += QStringLiteral(" · x= expired before the message's time") + against;
    } else if (check.expiry == "no time to compare") {
        times += QStringLiteral(" · x= not judged: the message gives no time");
    }
    if (check.signedInFuture) {
        times += QStringLiteral(" · t= after the message's time") + against;
    }
    return times;
}

// The ARC sets: the chain judged here, then each set's seal and message signature.
void AddArc(QTreeWidget* tree, const MessageAnalysis& analysis) {
    const ArcChain& arc = analysis.arc;
    // A message without ARC sets gets no section at all, unlike DKIM, whose section stays and says
    // (none).
    if (arc.sets.empty()) {
        return;
    }
    QTreeWidgetItem* section = Section(tree, QStringLiteral("ARC chain"), kChecked);
    QTreeWidgetItem* chain =
        Row(section, QStringLiteral("Chain"),
            Text(arc.chain) +
                (arc.detail.empty() ? QString() : QStringLiteral(": ") + Text(arc.detail)),
            kChecked);
    chain->setForeground(1, arc.chain == "fail"   ? LevelColor(Level::Medium)
                            : arc.chain == "pass" ? QColor(0x10, 0x70, 0x30)
                                                  : QColor());
    Row(section, QStringLiteral("Structure"), Text(arc.structure), kChecked);
    for (const ArcSet& set : arc.sets) {
        QString value = QStringLiteral("cv=%1").arg(Text(set.chainValidation));
        QString who;
        // The name beside the instance comes from the seal, so a set without one reads just i=1,
        // and with one i=1 example.org (sel). Seal and message signature are tested separately
        // because a set may lack either.
        if (set.seal) {
            value += QStringLiteral(" · seal %1").arg(Text(set.seal->signature)) +
                     SignatureTimes(*set.seal);
            who = Text(" " + set.seal->domain + " (" + set.seal->selector + ")");
        }
        if (set.messageSignature) {
            value += QStringLiteral(" · message signature %1, body hash %2")
                         .arg(Text(set.messageSignature->signature),
                              Text(set.messageSignature->bodyHash)) +
                     SignatureTimes(*set.messageSignature);
        }
        Row(section, QStringLiteral("i=%1").arg(set.instance) + who, value, kChecked);
    }
}

// Adds two sections: the signatures, then how the DKIM and SPF domains line up with the From
// domain. The alignment section is there even when the message is unsigned.
void AddDkim(QTreeWidget* tree, const MessageAnalysis& analysis) {
    QTreeWidgetItem* section = Section(tree, QStringLiteral("DKIM signatures"), kChecked);
    for (const DkimCheck& check : analysis.dkim) {
        // This form of arg() fills its markers in one pass, so a percent sequence inside a value
        // is not mistaken for a later marker. The sixth marker is the l= body length and vanishes
        // when the signature gives none.
        const QString value =
            QStringLiteral("body hash %1 · signature %2 · %3 %4/%5%6")
                .arg(
                    Text(check.bodyHash), Text(check.signature), Text(check.algorithm),
                    Text(check.headerCanonicalization), Text(check.bodyCanonicalization),
                    check.bodyLength ? QStringLiteral(" l=%1").arg(*check.bodyLength) : QString()) +
            SignatureTimes(check);
        QTreeWidgetItem* row =
            Row(section, Text(check.domain + " (" + check.selector + ")"), value, kChecked);
        // Tested before the other verdicts, so a body hash mismatch shows in the High colour
        // whatever the signature verdict is, even pass.
        const bool bad = check.bodyHash == "mismatch" || check.signature == "fail";
        row->setForeground(1, bad                            ? LevelColor(Level::High)
                              : check.signature == "expired" ? LevelColor(Level::Medium)
                              : check.signature == "pass"    ? QColor(0x10, 0x70, 0x30)
                                                             : QColor());
        if (!check.detail.empty()) {
            row->setToolTip(1, Text(check.detail));
        }
    }
    if (analysis.dkim.empty()) {
        Row(section, QStringLiteral("(none)"),
            QStringLiteral("the message carries no DKIM signature"));
    }
    const Alignment& alignment = analysis.alignment;
    QTreeWidgetItem* align = Section(tree, QStringLiteral("DMARC alignment"), kChecked);
    Row(align, QStringLiteral("From domain"),
        Text(alignment.fromDomain + "  (organisation " + alignment.fromOrganizationalDomain + ")"),
        kChecked);
    // Pointers let one loop body serve both lists without copying them.
    for (const auto* list : {&alignment.dkim, &alignment.spf}) {
        for (const AlignmentCheck& check : *list) {
            // Strict is tested first, so a check with both flags set is reported by the stronger
            // one.
            const QString how = check.strict    ? QStringLiteral("aligned (strict)")
                                : check.relaxed ? QStringLiteral("aligned (relaxed)")
                                                : QStringLiteral("not aligned");
            Row(align, Text(check.source),
                Text(check.domain) + QStringLiteral(": ") + how + QStringLiteral(" · ") +
                    Text(check.standing),
                kChecked);
        }
    }
    // Neither checked nor claimed: a DMARC policy is published in DNS, and the third column says
    // that it takes a lookup.
    Row(align, QStringLiteral("Policy"), Text(alignment.policy), QStringLiteral("needs DNS"));
}

// The third column carries the finding's rule here in place of a standing, and the tooltip lists
// the finding's values, one to a line.
void AddWarnings(QTreeWidget* tree, const MessageAnalysis& analysis) {
    QTreeWidgetItem* section =
        Section(tree, QStringLiteral("Warnings (%1)").arg(analysis.warnings.size()), kChecked);
    for (const Finding& finding : analysis.warnings) {
        QTreeWidgetItem* row = Row(section, QString::fromLatin1(LevelName(finding.level)),
                                   Text(finding.text), Text(finding.rule));
        row->setForeground(0, LevelColor(finding.level));
        row->setToolTip(1, Joined(finding.values, QStringLiteral("\n")));
    }
}

void AddLinks(QTreeWidget* tree, const MessageAnalysis& analysis) {
    QTreeWidgetItem* section =
        Section(tree, QStringLiteral("Links (%1)").arg(analysis.links.size()), kChecked);
    for (const Link& link : analysis.links) {
        if (link.loadsItself) {
            continue;  // listed under Tracking
        }
        // A link with no text shows its address in both columns. The last column joins where the
        // link stands and its domain, leaving out the separator when there is no domain.
        QTreeWidgetItem* row =
            Row(section, Text(link.text.empty() ? link.href : link.text), Text(link.href),
                Text(link.where + (link.domain.empty() ? "" : " · " + link.domain)));
        if (link.mismatch) {
            row->setForeground(0, LevelColor(Level::High));
            // Goes in front of what the column already holds, so for a shown host a.example it
            // reads shows a.example · and then the place and domain.
            row->setText(2, QStringLiteral("shows %1 · ").arg(Text(link.shownHost)) + row->text(2));
        }
    }
    QTreeWidgetItem* tracking = Section(
        tree, QStringLiteral("Remote content (%1 hosts, blocked)").arg(analysis.tracking.size()),
        kChecked);
    // One row per host, with its addresses joined in the value column and the reasons, if there
    // are any, in the last.
    for (const TrackingHost& host : analysis.tracking) {
        QTreeWidgetItem* row =
            Row(tracking, Text(host.host), Joined(host.urls, QStringLiteral("  ")),
                host.reasons.empty() ? QString() : Joined(host.reasons, QStringLiteral(", ")));
        if (host.pixel) {
            row->setForeground(0, LevelColor(Level::Medium));
        }
    }
}

// Starts with the size and hash of the message file itself, so the section has a row even without
// attachments. Each attachment then sets its declared type beside those told from the extension
// and the content, with ? for one that is empty.
void AddAttachments(QTreeWidget* tree, const MessageAnalysis& analysis) {
    QTreeWidgetItem* section = Section(
        tree, QStringLiteral("Attachments (%1)").arg(analysis.attachments.size()), kChecked);
    Row(section, QStringLiteral("This file"),
        QStringLiteral("%1 bytes · SHA-256 %2")
            .arg(analysis.fileSize)
            .arg(Text(analysis.fileSha256)),
        kChecked);
    for (const AttachmentReport& report : analysis.attachments) {
        // The size is filled in first, which leaves the second to fourth markers for the
        // three-argument call. That call replaces them in one pass, so a percent sequence in a
        // type stays as it is.
        QTreeWidgetItem* row =
            Row(section, Text(report.name),
                QStringLiteral("%1 bytes · declared %2 · extension %3 · content %4")
                    .arg(report.size)
                    .arg(Text(report.declaredType),
                         Text(report.extensionType.empty() ? "?" : report.extensionType),
                         Text(report.sniffedType.empty() ? "?" : report.sniffedType)),
                kChecked);
        Row(row, QStringLiteral("SHA-256"), Text(report.sha256));
        Row(row, QStringLiteral("SHA-1"), Text(report.sha1));
        Row(row, QStringLiteral("MD5"), Text(report.md5));
        for (const Finding& finding : report.warnings) {
            QTreeWidgetItem* warning = Row(row, QString::fromLatin1(LevelName(finding.level)),
                                           Text(finding.text), Text(finding.rule));
            warning->setForeground(0, LevelColor(finding.level));
        }
        // The guard is needed because front() requires a non-empty list. The first warning's level
        // colours the row, whatever levels follow it.
        if (!report.warnings.empty()) {
            row->setForeground(0, LevelColor(report.warnings.front().level));
            row->setExpanded(true);
        }
    }
}

}  // namespace

// The widgets and layouts belong to the pane through Qt's parent chain, so nothing is deleted by
// hand. The document is held by reference and must outlive the pane. No analysis runs here; the
// tree stays empty until showEvent(), Refresh() or AddKey().
AnalysisPane::AnalysisPane(CQuorlenDoc& document, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName(QStringLiteral("analysisPane"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("analysisSummary"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("analysisTree"));
    tree_->setHeaderLabels({tr("Item"), tr("Value"), tr("Checked here or claimed")});
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(true);
    // The last column gives up its default stretching so that the value column takes the spare
    // width.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    copy_ = new QPushButton(tr("Copy indicators"), this);
    copy_->setObjectName(QStringLiteral("copyIndicators"));
    defang_ = new QCheckBox(tr("Defang"), this);
    // No signal is connected: IndicatorText() reads the box when asked, so a change applies to the
    // next copy.
    defang_->setChecked(true);
    addKey_ = new QPushButton(tr("Add DKIM key…"), this);
    addKey_->setObjectName(QStringLiteral("addDkimKey"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(summary_, 1);
    buttons->addWidget(addKey_);
    buttons->addWidget(defang_);
    buttons->addWidget(copy_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(tree_, 1);
    connect(copy_, &QPushButton::clicked, this, &AnalysisPane::OnCopyIndicators);
    connect(addKey_, &QPushButton::clicked, this, &AnalysisPane::OnAddKey);
}

AnalysisPane::~AnalysisPane() = default;

// Refresh() sets filled_, so hiding and showing the tab does not repeat the analysis, and a pane
// already filled through AddKey() is left alone.
void AnalysisPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!filled_) {
        Refresh();
    }
}

// The analysis lives only for this call, so Fill() has to copy whatever is needed later, such as
// the key names and the indicator texts.
void AnalysisPane::Refresh() {
    const MessageAnalysis analysis =
        MessageAnalyzer::Analyze(document_.FileBytes(), document_.message, keys_);
    Fill(analysis);
    filled_ = true;
}

void AnalysisPane::Fill(const MessageAnalysis& analysis) {
    // Deletes the items of the previous run, so pointers to them must not be kept across a
    // Refresh().
    tree_->clear();
    AddWarnings(tree_, analysis);
    AddHops(tree_, analysis);
    AddAuthentication(tree_, analysis);
    AddDkim(tree_, analysis);
    AddArc(tree_, analysis);
    AddLinks(tree_, analysis);
    AddAttachments(tree_, analysis);
    tree_->expandToDepth(0);
    tree_->resizeColumnToContents(0);
    // Caps the first column at 260 pixels after fitting it to its contents, so a long link text
    // cannot squeeze the value column. A fitted width of 180 stays 180.
    tree_->setColumnWidth(0, std::min(tree_->columnWidth(0), 260));
    int high = 0;
    // Counts the message's own warnings; those inside an attachment report are not part of the
    // summary figures.
    for (const Finding& finding : analysis.warnings) {
        high += finding.level == Level::High ? 1 : 0;
    }
    summary_->setText(
        tr("%1 hops · %2 DKIM signatures · %3 warnings (%4 high) · %5 links · %6 attachments. "
           "Nothing was fetched.")
            .arg(analysis.received.hops.size())
            .arg(analysis.dkim.size())
            .arg(analysis.warnings.size())
            .arg(high)
            .arg(analysis.links.size())
            .arg(analysis.attachments.size()));
    // Started afresh because Fill() runs again after a key is added. A key name shared by several
    // signatures is offered once.
    keyNames_.clear();
    const auto offerKey = [this](const DkimCheck& check) {
        const QString name = Text(check.KeyName());
        if (!keyNames_.contains(name)) {
            keyNames_ << name;
        }
    };
    for (const DkimCheck& check : analysis.dkim) {
        offerKey(check);
    }
    // ARC seals and message signatures take their keys the same way.
    for (const ArcSet& set : analysis.arc.sets) {
        // The array holds pointers to the two optionals, hence the double dereference below: one
        // for the pointer, one for the optional once it is known to hold a value.
        for (const std::optional<DkimCheck>* check : {&set.seal, &set.messageSignature}) {
            if (*check) {
                offerKey(**check);
            }
        }
    }
    // With no signature to find a key for, the button is off, which keeps a click from reaching
    // OnAddKey() with an empty list.
    addKey_->setEnabled(!keyNames_.isEmpty());
    // Both forms are made while the analysis still exists, so switching Defang needs no new run.
    indicators_ = Text(IndicatorLines(analysis, false));
    defangedIndicators_ = Text(IndicatorLines(analysis, true));
}

// Gives an empty text until the pane has been filled.
QString AnalysisPane::IndicatorText() const {
    return defang_->isChecked() ? defangedIndicators_ : indicators_;
}

void AnalysisPane::OnCopyIndicators() {
    QApplication::clipboard()->setText(IndicatorText());
}

bool AnalysisPane::AddKey(const QString& keyName, const QString& file) {
    QFile key(file);
    if (!key.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The name is lower-cased because DNS names ignore case, and a second file for the same name
    // replaces the first. The contents are passed on as read, so a result of true means that the
    // file was opened, not that a signature now passes.
    keys_[keyName.toLower().toStdString()] = key.readAll().toStdString();
    Refresh();
    return true;
}

void AnalysisPane::OnAddKey() {
    bool chosen = false;
    // A single key name is taken without asking, and chosen then stays false, which is why the
    // test below looks at it only when there are several. It is needed there because a cancelled
    // getItem() still returns the entry it started on.
    const QString name = keyNames_.size() == 1
                             ? keyNames_.front()
                             : QInputDialog::getItem(this, tr("Add DKIM key"), tr("Key of"),
                                                     keyNames_, 0, false, &chosen);
    if (name.isEmpty() || (keyNames_.size() > 1 && !chosen)) {
        return;
    }
    const QString file =
        QFileDialog::getOpenFileName(this, tr("DKIM key of %1 (TXT record text or PEM)").arg(name));
    // An empty path means the file dialog was cancelled, which ends quietly; a file that fails to
    // open is reported.
    if (file.isEmpty()) {
        return;
    }
    if (!AddKey(name, file)) {
        QMessageBox::warning(this, tr("Add DKIM key"), tr("%1 cannot be read.").arg(file));
    }
}
