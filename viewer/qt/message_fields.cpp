/*
 * Rebuilds the list of header fields from the labels and nesting of a window's tree items, so a
 * change in how the tree is filled changes what comes out here.
 */
#include "viewer/qt/message_fields.h"

#include <QTreeWidget>

namespace {

const char* const kHeaderGroup = "Message headers";

// Searches only the direct children of top-level items and takes the first whose text equals the
// label exactly. Null means no such group, which Read turns into an empty list.
const QTreeWidgetItem* HeaderGroup(const QTreeWidget& tree) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = tree.topLevelItem(i);
        for (int k = 0; k < root->childCount(); ++k) {
            if (root->child(k)->text(0) == QLatin1String(kHeaderGroup)) {
                return root->child(k);
            }
        }
    }
    return nullptr;
}

}  // namespace

// A field item is "Name:" with one child item per line of its value.
HeaderSummary::FieldList MessageFields::Read(const QTreeWidget& tree) {
    HeaderSummary::FieldList fields;
    const QTreeWidgetItem* group = HeaderGroup(tree);
    for (int i = 0; group != nullptr && i < group->childCount(); ++i) {
        const QTreeWidgetItem* field = group->child(i);
        QStringList parts;
        for (int k = 0; k < field->childCount(); ++k) {
            parts << field->child(k)->text(0).trimmed();
        }
        QString name = field->text(0).trimmed();
        if (name.endsWith(QLatin1Char(':'))) {
            name.chop(1);
        }
        // Value lines "a" and "b" become "a b"; a field without child items is still listed, with
        // an empty value.
        fields.emplace_back(name.toStdString(), parts.join(QLatin1Char(' ')).toStdString());
    }
    return fields;
}
