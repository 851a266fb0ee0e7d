#include "TextBytes.h"

#include "common/Text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace {

constexpr const char* kBytes = "ostrelBytes";
constexpr const char* kShown = "ostrelShownText";
constexpr int kBytesRole = Qt::UserRole + 1;

QByteArray toBytes(std::string_view bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

void SetTextBytes(QLineEdit* box, std::string_view bytes)
{
    const QString shown = ToQ(bytes);
    if (!box->property(kBytes).isValid()) {
        // The user's first edit lets the text count from then on.
        QObject::connect(box, &QLineEdit::textEdited, box,
                         [box] { box->setProperty(kShown, QVariant()); });
    }
    // Kept before the text changes, so that a handler of the change already reads the bytes.
    box->setProperty(kBytes, toBytes(bytes));
    box->setProperty(kShown, shown);
    // A stored text longer than the box's limit is held whole, not cut on its way through.
    if (shown.size() > box->maxLength())
        box->setMaxLength(static_cast<int>(shown.size()));
    box->setText(shown);
}

std::string TextBytes(const QLineEdit* box)
{
    // Text put in by other means than SetTextBytes counts as well.
    const QVariant shown = box->property(kShown);
    if (shown.isValid() && shown.toString() == box->text())
        return box->property(kBytes).toByteArray().toStdString();
    return FromQ(box->text());
}

void AddItemBytes(QComboBox* list, std::string_view bytes)
{
    list->addItem(ToQ(bytes));
    list->setItemData(list->count() - 1, toBytes(bytes), kBytesRole);
}

std::string ItemBytes(const QComboBox* list, int index)
{
    if (index < 0 || index >= list->count())
        return {};
    const QVariant bytes = list->itemData(index, kBytesRole);
    if (bytes.isValid())
        return bytes.toByteArray().toStdString();
    return FromQ(list->itemText(index));
}
