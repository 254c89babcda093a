#pragma once
// The tray icon's menu, for the hosts that show an item's menu instead of
// reporting clicks (GNOME's AppIndicator extension): a com.canonical.dbusmenu
// object of our own. It holds three entries: the schedule text of the
// minute, inactive, since that host never shows a tooltip; a separator; and
// "Information …", which opens the information dialog as a click on the icon
// does elsewhere.
//
// The layout never changes; the text of the first entry does, every minute,
// and hosts hear of it through ItemsPropertiesUpdated.
//
// Any program of the session may call the menu, with lists as long as a
// message holds. Every answer is bounded by what the menu holds, whatever
// the request repeats or names: each entry is answered once, and of the ids
// that name no entry only the first few are reported.

#include <QDBusArgument>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// An entry and its children as GetLayout returns it (D-Bus (ia{sv}av)).
struct DBusMenuLayout {
    int Id = 0;
    QVariantMap Properties;
    QList<DBusMenuLayout> Children;
};

// An entry's properties (D-Bus (ia{sv})), and the names of properties an
// entry lost (D-Bus (ias)).
struct DBusMenuProperties {
    int Id = 0;
    QVariantMap Properties;
};
using DBusMenuPropertiesList = QList<DBusMenuProperties>;
struct DBusMenuRemoved {
    int Id = 0;
    QStringList Names;
};
using DBusMenuRemovedList = QList<DBusMenuRemoved>;

// One event of EventGroup (D-Bus (isvu)).
struct DBusMenuEvent {
    int Id = 0;
    QString Name;
    QDBusVariant Data;
    uint Timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

Q_DECLARE_METATYPE(DBusMenuLayout)
Q_DECLARE_METATYPE(DBusMenuProperties)
Q_DECLARE_METATYPE(DBusMenuRemoved)
Q_DECLARE_METATYPE(DBusMenuEvent)

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuProperties& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuProperties& entry);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuRemoved& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuRemoved& entry);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

// A name that a request gave, as an answer of ours quotes it: cut to a few
// dozen characters, so that no answer grows with what a caller sends.
QString NamedInAnswer(const QString& name);

// The context of a call is the adaptor's parent's: Qt looks for it there.
class DBusMenu : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // The entries' ids; Entries lists them in the menu's order, the root
    // first, which holds the others.
    enum Entry { Root = 0, Text = 1, Separator = 2, Information = 3 };
    static constexpr Entry Entries[] = {Root, Text, Separator, Information};
    static bool IsEntry(int id);

    // `information` is the text of the entry that opens the dialog.
    DBusMenu(const QString& information, QObject* parent);

    // The first entry's text; hosts hear of a change.
    void SetText(const QString& text);

    // How many ids that name no entry an answer reports at most.
    static constexpr int MaxReportedIds = 16;

    // The entries below `id`, `depth` levels deep (any negative depth: all),
    // with the named properties (none named: all).
    DBusMenuLayout Layout(int id, int depth, const QStringList& names) const;
    // An entry's properties, or an empty map for an entry that is not there.
    QVariantMap Properties(int id, const QStringList& names = {}) const;
    // The named properties of the entries among `ids`, each entry once, in
    // the order first named (no ids: every entry); ids that name no entry
    // are left out.
    QList<DBusMenuProperties> GroupProperties(const QList<int>& ids,
                                              const QStringList& names) const;
    // The ids among `ids` that name no entry, each once, at most
    // MaxReportedIds of them.
    static QList<int> UnknownIds(const QList<int>& ids);
    // A host's event on an entry; false for an entry that is not there.
    bool Event(int id, const QString& name);
    // A host's events: the first one on each entry counts. Returns the ids
    // that name no entry, as UnknownIds does.
    QList<int> EventGroup(const QList<DBusMenuEvent>& events);

signals:
    // The information entry was chosen.
    void InformationChosen();

private:
    friend class DBusMenuAdaptor;
    class DBusMenuAdaptor* FAdaptor;
    QString FText;
    QString FInformation;
};
