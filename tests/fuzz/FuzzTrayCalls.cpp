// The tray's answers to other programs of the session, without a bus: the
// input is a run of calls on the menu and the item, with arbitrary ids,
// depths, event names and property and interface names, as any program may
// send. Every answer must be bounded by what the menu and the item hold,
// however long or repetitive the call.
#include "tray/DBusMenu.h"
#include "tray/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// The most an error text may hold: a fixed text and a name cut short.
constexpr qsizetype kMostErrorText = 200;

DBusMenu* gMenu = nullptr;
StatusNotifierItem* gItem = nullptr;

void Fail(const char* what, long long value) {
    std::fprintf(stderr, "tray calls: %s (%lld)\n", what, value);
    std::abort();
}

// Reads the input from the front, as a little stream of numbers and texts.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

    bool AtEnd() const { return FAt >= FSize; }

    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }

    std::int32_t Int() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return static_cast<std::int32_t>(value);
    }

    // A small id near the menu's entries most of the time, any number else.
    int Id() {
        const std::uint8_t kind = Byte();
        return kind < 200 ? kind % 6 - 1 : Int();
    }

    QString Text() {
        const std::size_t length = Byte() % 48;
        QString text;
        for (std::size_t i = 0; i < length; ++i)
            text += QChar(' ' + Byte() % 95);
        return text;
    }

    // A repetition count that makes a few lists long: longer than any
    // bound of the answers, short enough to run often.
    int Count() {
        const std::uint8_t kind = Byte();
        return kind < 248 ? kind % 8 : 100 * (kind - 247);
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

// Ids as a caller may repeat them, a few thousand at most.
constexpr qsizetype kMostIds = 4000;

QList<int> Ids(Input& in) {
    QList<int> ids;
    const int kinds = in.Count();
    for (int k = 0; k < kinds && !in.AtEnd() && ids.size() < kMostIds; ++k) {
        const int id = in.Id();
        const int times = in.Count() + 1;
        for (int i = 0; i < times && ids.size() < kMostIds; ++i)
            ids << id;
    }
    return ids;
}

QStringList Names(Input& in) {
    static const QString kKnown[] = {"label", "enabled", "type", "children-display", "visible"};
    QStringList names;
    const int count = in.Count();
    for (int i = 0; i < count && !in.AtEnd(); ++i)
        names << (in.Byte() % 2 ? kKnown[in.Byte() % std::size(kKnown)] : in.Text());
    return names;
}

void CheckLayout(const DBusMenuLayout& layout, int level) {
    if (level > 1 || layout.Children.size() > 3)
        Fail("a layout deeper or wider than the menu", layout.Children.size());
    if (layout.Properties.size() > 3)
        Fail("an entry with more properties than any has", layout.Properties.size());
    for (const DBusMenuLayout& child : layout.Children)
        CheckLayout(child, level + 1);
}

void CallMenu(Input& in) {
    switch (in.Byte() % 5) {
    case 0: {
        const QList<DBusMenuProperties> found = gMenu->GroupProperties(Ids(in), Names(in));
        if (found.size() > qsizetype(std::size(DBusMenu::Entries)))
            Fail("group properties beyond the entries", found.size());
        for (qsizetype i = 0; i < found.size(); ++i)
            for (qsizetype j = i + 1; j < found.size(); ++j)
                if (found[i].Id == found[j].Id)
                    Fail("an entry answered twice", found[i].Id);
        break;
    }
    case 1: {
        const QList<int> unknown = DBusMenu::UnknownIds(Ids(in));
        if (unknown.size() > DBusMenu::MaxReportedIds)
            Fail("more unknown ids than reported at most", unknown.size());
        for (int id : unknown)
            if (DBusMenu::IsEntry(id))
                Fail("an entry reported unknown", id);
        break;
    }
    case 2: {
        QList<DBusMenuEvent> events;
        for (int id : Ids(in))
            events << DBusMenuEvent{id, in.Byte() % 2 ? QStringLiteral("clicked") : in.Text(),
                                    QDBusVariant(0), 0};
        if (gMenu->EventGroup(events).size() > DBusMenu::MaxReportedIds)
            Fail("more event errors than reported at most", events.size());
        break;
    }
    case 3: {
        const int id = in.Id();
        const int depth = in.Int();
        if (DBusMenu::IsEntry(id))
            CheckLayout(gMenu->Layout(id, depth, Names(in)), 0);
        break;
    }
    default:
        if (gMenu->Properties(in.Id(), Names(in)).size() > 3)
            Fail("an entry with more properties than any has", 0);
        break;
    }
}

void CallItem(Input& in) {
    static const QString kInterfaces[] = {"org.freedesktop.DBus.Properties",
                                          "org.kde.StatusNotifierItem", "", "org.example.Other"};
    static const QString kMembers[] = {"Get",         "GetAll",
                                       "Set",         "Activate",
                                       "ContextMenu", "SecondaryActivate",
                                       "Scroll",      "ProvideXdgActivationToken",
                                       "Introspect"};
    const QString interface = kInterfaces[in.Byte() % std::size(kInterfaces)];
    const QString member = in.Byte() % 4 ? kMembers[in.Byte() % std::size(kMembers)] : in.Text();
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral(":1.1"), StatusNotifierItem::ItemPath,
                                       interface, member.isEmpty() ? QStringLiteral("x") : member);
    QVariantList arguments;
    const int count = in.Byte() % 4;
    for (int i = 0; i < count; ++i) {
        if (in.Byte() % 2) {
            arguments << in.Int();
        } else {
            QString text = in.Text();
            // Now and then one longer than any answer quotes.
            if (in.Byte() > 250)
                text = text.repeated(100);
            arguments << text;
        }
    }
    call.setArguments(arguments);

    const SniCallAnswer answer = gItem->Answer(call);
    if (!answer.Handled)
        return;
    const QDBusMessage& reply = answer.Reply;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorMessage().size() > kMostErrorText)
            Fail("an error text that grows with the call", reply.errorMessage().size());
    } else if (reply.type() != QDBusMessage::ReplyMessage) {
        Fail("a call answered with neither reply nor error", reply.type());
    } else if (reply.arguments().size() > 1) {
        Fail("a reply of more than one value", reply.arguments().size());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // A connection to no bus: nothing here sends anything anywhere.
    static QDBusConnection none(QStringLiteral("no-bus"));
    gMenu = new DBusMenu(QStringLiteral("Information …"), nullptr);
    gItem = new StatusNotifierItem(none, QStringLiteral("Information …"), nullptr);
    gItem->SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    for (int round = 0; round < 8 && !in.AtEnd(); ++round) {
        if (in.Byte() % 2)
            CallMenu(in);
        else
            CallItem(in);
    }
    return 0;
}
