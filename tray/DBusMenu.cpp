/*
 * Serves a fixed menu over D-Bus: a root with three entries below it. DBusMenuAdaptor takes the
 * hosts' calls, answers with an error where a single id names no entry, and leaves the rest to
 * DBusMenu, which builds its answers from Entries, two stored texts and fixed properties. The
 * stream operators turn those answers into their D-Bus form and back; their types have to be
 * registered before a call arrives, which DBusMenu's constructor sees to. In the other direction
 * SetText tells hosts of a new label, and a click on the information entry comes out as
 * InformationChosen.
 */
#include "tray/DBusMenu.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {
const QString kLabel = QStringLiteral("label");
const QString kEnabled = QStringLiteral("enabled");
const QString kType = QStringLiteral("type");
const QString kChildrenDisplay = QStringLiteral("children-display");
// The layout never changes, so its revision neither.
constexpr uint kRevision = 1;

// In a menu label an underscore marks the next letter as the access key;
// two stand for one.
QString Label(const QString& text) {
    // replace() works in place, hence the copy: FText has to stay unescaped, since SetText
    // compares the next text with it. "a_b" goes out as "a__b" and is drawn as "a_b".
    QString label = text;
    return label.replace(QLatin1Char('_'), QLatin1String("__"));
}

// Picks properties by name and passes over a name the entry has no property for: the separator
// asked for "type" and "label" gives a map with "type" alone. An empty list means no restriction,
// not an empty result.
QVariantMap Only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty())
        return properties;
    QVariantMap chosen;
    for (const QString& name : names)
        if (properties.contains(name))
            chosen.insert(name, properties.value(name));
    return chosen;
}
} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
    argument.beginStructure();
    argument << layout.Id << layout.Properties;
    // The element type is stated because an empty array needs its signature too, and every entry
    // but the root has no children. Children travel as variants (av), since a D-Bus signature
    // cannot contain itself; streaming the variant runs this operator again for the child.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.Children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.Id >> layout.Properties;
    // The loop below appends, so a layout that is read into twice would otherwise keep its old
    // children.
    layout.Children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        DBusMenuLayout entry;
        // A structure inside a variant arrives as a QDBusArgument that is still to be read. This
        // same operator unpacks it, and the recursion ends at entries whose array is empty.
        child.variant().value<QDBusArgument>() >> entry;
        layout.Children << entry;
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// The order of the fields is the wire format (ia{sv}), so writer, reader and the introspection
// text below have to change together. The same holds for the other pairs of operators.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuProperties& entry) {
    argument.beginStructure();
    argument << entry.Id << entry.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuProperties& entry) {
    argument.beginStructure();
    argument >> entry.Id >> entry.Properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuRemoved& entry) {
    argument.beginStructure();
    argument << entry.Id << entry.Names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuRemoved& entry) {
    argument.beginStructure();
    argument >> entry.Id >> entry.Names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.Id << event.Name << event.Data << event.Timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.Id >> event.Name >> event.Data >> event.Timestamp;
    argument.endStructure();
    return argument;
}

// The menu's interface on the bus.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"com.canonical.dbusmenu\">\n"
                "    <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
                "    <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
                "    <method name=\"GetLayout\">\n"
                "      <arg name=\"parentId\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"recursionDepth\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"revision\" type=\"u\" direction=\"out\"/>\n"
                "      <arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"GetGroupProperties\">\n"
                "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"properties\" type=\"a(ia{sv})\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"GetProperty\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Event\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"eventId\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"data\" type=\"v\" direction=\"in\"/>\n"
                "      <arg name=\"timestamp\" type=\"u\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"EventGroup\">\n"
                "      <arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>\n"
                "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"AboutToShow\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"needUpdate\" type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"AboutToShowGroup\">\n"
                "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                "      <arg name=\"updatesNeeded\" type=\"ai\" direction=\"out\"/>\n"
                "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <signal name=\"ItemsPropertiesUpdated\">\n"
                "      <arg name=\"updatedProps\" type=\"a(ia{sv})\"/>\n"
                "      <arg name=\"removedProps\" type=\"a(ias)\"/>\n"
                "    </signal>\n"
                "    <signal name=\"LayoutUpdated\">\n"
                "      <arg name=\"revision\" type=\"u\"/>\n"
                "      <arg name=\"parent\" type=\"i\"/>\n"
                "    </signal>\n"
                "    <signal name=\"ItemActivationRequested\">\n"
                "      <arg name=\"id\" type=\"i\"/>\n"
                "      <arg name=\"timestamp\" type=\"u\"/>\n"
                "    </signal>\n"
                "  </interface>\n")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // As a child of the menu the adaptor is found when the menu is registered with ExportAdaptors,
    // and it is deleted along with the menu, so FMenu stays valid as long as the adaptor takes
    // calls.
    explicit DBusMenuAdaptor(DBusMenu* menu) : QDBusAbstractAdaptor(menu), FMenu(menu) {}

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // The lists are spelt out in the slots and signals: Qt looks their
    // types up by name.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayout& layout) {
        // Qt sends the return value first and the reference parameter after it, which gives the
        // order of the introspection: revision, then layout. Once Known has sent an error, Qt
        // ignores both, so the 0 does not reach the host.
        if (!Known(parentId))
            return 0;
        layout = FMenu->Layout(parentId, recursionDepth, propertyNames);
        return kRevision;
    }

    QList<DBusMenuProperties> GetGroupProperties(const QList<int>& ids,
                                                 const QStringList& propertyNames) {
        // Unlike the calls for a single id, unknown ids are no error here; they are left out, and
        // the answer may be an empty list.
        return FMenu->GroupProperties(ids, propertyNames);
    }

    QDBusVariant GetProperty(int id, const QString& name) {
        if (!Known(id))
            return {};
        // The list holds one name, so the map has at most one property. Id 1 with "enabled" gives
        // false; id 2 with "label" gives an empty map and so the error below.
        const QVariantMap properties = FMenu->Properties(id, {name});
        if (!properties.contains(name)) {
            FMenu->sendErrorReply(QDBusError::InvalidArgs,
                                  QStringLiteral("No such property: ") + NamedInAnswer(name));
            return {};
        }
        return QDBusVariant(properties.value(name));
    }

    // The data and the time go unused, but their parameters stay, because Qt picks the slot by its
    // argument types. An event that the menu does not act on still gets an ordinary reply if the
    // entry exists.
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        if (Known(id))
            FMenu->Event(id, eventId);
    }

    QList<int> EventGroup(const QList<DBusMenuEvent>& events) { return FMenu->EventGroup(events); }

    // Nothing changes before the menu shows.
    bool AboutToShow(int id) {
        // Called for the error it sends on an unknown id; the result makes no difference, as Qt
        // drops the return value after an error reply.
        Known(id);
        return false;
    }

    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        // The return value lists the entries in need of an update, of which there are none; the
        // unknown ids go out through the reference parameter, the second out argument.
        idErrors = DBusMenu::UnknownIds(ids);
        return {};
    }

signals:
    // DBusMenu::SetText emits this, and Qt relays an adaptor's signals to the bus for the object
    // that the adaptor belongs to.
    void ItemsPropertiesUpdated(const QList<DBusMenuProperties>& updatedProps,
                                const QList<DBusMenuRemoved>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // Answers the caller with an error for an entry that is not there.
    bool Known(int id) {
        // The error goes out through the menu's call context, which exists only while Qt is
        // delivering a call from the bus, so Known is for use inside the slots.
        if (DBusMenu::IsEntry(id))
            return true;
        FMenu->sendErrorReply(QDBusError::InvalidArgs,
                              QStringLiteral("No such menu entry: %1").arg(id));
        return false;
    }

    DBusMenu* FMenu;
};

// Looks the id up in Entries instead of checking a range, so an entry added there is known here as
// well. Ids come from the bus as plain integers: -1 and 4 are both turned away.
bool DBusMenu::IsEntry(int id) {
    return std::find(std::begin(Entries), std::end(Entries), id) != std::end(Entries);
}

DBusMenu::DBusMenu(const QString& information, QObject* parent)
    : QObject(parent), FInformation(information) {
    // Qt can neither match the adaptor's slots nor marshal their results until these types are
    // known to it. The lists used as arguments need their own registration; a list of layouts does
    // not, since children travel as variants.
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuProperties>();
    qDBusRegisterMetaType<DBusMenuPropertiesList>();
    qDBusRegisterMetaType<DBusMenuRemoved>();
    qDBusRegisterMetaType<DBusMenuRemovedList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
    FAdaptor = new DBusMenuAdaptor(this);
}

void DBusMenu::SetText(const QString& text) {
    // Without this check a repeated text would send every host a signal for nothing.
    if (text == FText)
        return;
    // Stored before the signal goes out, so that a host that reads the entry in response gets the
    // new text. The signal names the label alone, because "enabled" of this entry stays false.
    FText = text;
    emit FAdaptor->ItemsPropertiesUpdated({{Text, {{kLabel, Label(FText)}}}}, {});
}

// FText is escaped on its way out, FInformation is not, so an underscore in the latter marks an
// access key. A property that is left out, such as "enabled" of the information entry, has the
// protocol's default for hosts.
QVariantMap DBusMenu::Properties(int id, const QStringList& names) const {
    switch (id) {
    case Root:
        return Only({{kChildrenDisplay, QStringLiteral("submenu")}}, names);
    case Text:
        return Only({{kLabel, Label(FText)}, {kEnabled, false}}, names);
    case Separator:
        return Only({{kType, QStringLiteral("separator")}}, names);
    case Information:
        return Only({{kLabel, FInformation}}, names);
    default:
        return {};
    }
}

DBusMenuLayout DBusMenu::Layout(int id, int depth, const QStringList& names) const {
    DBusMenuLayout layout{id, Properties(id, names), {}};
    // Only the root has children, and it has to be skipped in the loop: with a negative depth,
    // which is handed down as -1, it would hold itself without end. Depth 0 gives the root alone;
    // depth 1 gives the root with three children, each built with depth 0.
    if (id == Root && depth != 0)
        for (const Entry child : Entries)
            if (child != Root)
                layout.Children << Layout(child, depth < 0 ? -1 : depth - 1, names);
    return layout;
}

QList<DBusMenuProperties> DBusMenu::GroupProperties(const QList<int>& ids,
                                                    const QStringList& names) const {
    QList<DBusMenuProperties> found;
    // One flag for each entry, by its place in Entries and not by its id, so ids need not be
    // consecutive.
    bool answered[std::size(Entries)] = {};
    // std::exchange sets the flag and returns its former value, so the second request for an entry
    // ends here. The end check comes first, or an unknown id would index past the flags. Ids 3, 9,
    // 3, 1 give the entries 3 and 1.
    const auto add = [&](int id) {
        const auto at = std::find(std::begin(Entries), std::end(Entries), id);
        if (at == std::end(Entries) || std::exchange(answered[at - std::begin(Entries)], true))
            return;
        found << DBusMenuProperties{id, Properties(id, names)};
    };
    // No ids asks for every entry.
    if (ids.isEmpty())
        for (const Entry entry : Entries)
            add(entry);
    for (int id : ids)
        add(id);
    return found;
}

QList<int> DBusMenu::UnknownIds(const QList<int>& ids) {
    QList<int> unknown;
    for (int id : ids)
        if (!IsEntry(id) && !unknown.contains(id)) {
            unknown << id;
            // Stopping here bounds the answer and also the cost of contains(), which never
            // searches more than MaxReportedIds ids.
            if (unknown.size() == MaxReportedIds)
                break;
        }
    return unknown;
}

bool DBusMenu::Event(int id, const QString& name) {
    if (!IsEntry(id))
        return false;
    // Other events, and clicks on other entries, are accepted without effect: the result tells
    // whether the entry exists, not whether anything happened.
    if (id == Information && name == QLatin1String("clicked"))
        emit InformationChosen();
    return true;
}

QList<int> DBusMenu::EventGroup(const QList<DBusMenuEvent>& events) {
    bool handled[std::size(Entries)] = {};
    QList<int> unknown;
    for (const DBusMenuEvent& event : events) {
        const auto at = std::find(std::begin(Entries), std::end(Entries), event.Id);
        if (at != std::end(Entries)) {
            // The flag is set by the first event on an entry, whatever its name, so two clicks on
            // the information entry in one group emit InformationChosen once.
            if (!std::exchange(handled[at - std::begin(Entries)], true))
                Event(event.Id, event.Name);
        } else if (unknown.size() < MaxReportedIds && !unknown.contains(event.Id)) {
            // A full list does not end the loop, as UnknownIds would: events on real entries may
            // still follow and have to be carried out.
            unknown << event.Id;
        }
    }
    return unknown;
}

QString NamedInAnswer(const QString& name) {
    // A name of 64 characters is quoted whole; one of 65 or more becomes its first 64 and the
    // ellipsis.
    constexpr qsizetype kMost = 64;
    return name.size() <= kMost ? name : name.left(kMost) + QStringLiteral("…");
}

#include "DBusMenu.moc"
