/*
 * Helpers that put accounts into a test database and give program-wide records back after a test.
 * The insert functions share Bind, which turns a value left unset into NULL, so a test names only
 * the columns it cares about. Passwords are expected in their stored form: HashOf supplies it for
 * users, and the caller encrypts a family's password beforehand.
 */
#pragma once

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QString>
#include <QVariant>

// One hash per password for the whole run: each costs a slow derivation.
inline QString HashOf(const QString &password)
{
    // A static in an inline function is one object for the whole program, so test files linked
    // together share the hashes. The same password therefore gets the same hash throughout a run.
    static QHash<QString, QString> hashes;
    auto it = hashes.find(password);
    if (it == hashes.end())
        it = hashes.insert(password, Secrets::HashPassword(password));
    return *it;
}

// The optional columns start as invalid variants, which Bind writes as NULL; giving only a code
// and a password is enough.
struct UserRow
{
    QString code;
    QString motPasse; // stored form
    QVariant autorisation = QVariant();
    QVariant flgModification = QVariant();
    QVariant flgRemote = QVariant();
    QVariant codeImplantation = QVariant();
    QVariant numCompte = QVariant();
    QVariant flgFinance = QVariant();
};

// An invalid variant becomes NULL and an int is bound as an integer. Other types go in as text: a
// bool would arrive as "true", not as 1, so flags should be passed as int or string.
inline void Bind(TQuery &q, const char *name, const QVariant &v)
{
    TParam &p = q.ParamByName(QString::fromLatin1(name));
    if (!v.isValid())
        p.Clear();
    else if (v.typeId() == QMetaType::Int)
        p.SetAsInteger(v.toInt());
    else
        p.SetAsString(v.toString());
}

// Replaces a row of the same code: the schema already holds the system accounts.
inline void InsertUser(TDatabase &db, const UserRow &u)
{
    // The delete is a query of its own and does nothing when the code is new, so a test can also
    // redefine a user it has inserted itself.
    TQuery d(&db);
    d.SQL().Add(QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE = :sCode"));
    Bind(d, "sCode", u.code);
    d.ExecSQL();
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE, AUTORISATION, "
                               "FLG_MODIFICATION, FLG_REMOTE, "
                               "CODE_IMPLANTATION, NUM_COMPTE, FLG_FINANCE) VALUES (:sCode, :sNom, :sPrenom, "
                               ":sMotPasse, :iAutorisation, "
                               ":sModif, :iRemote, :sImplantation, :sCompte, :iFinance)"));
    Bind(q, "sCode", u.code);
    // The name is derived from the code, DUPONT giving "Nom DUPONT", so users can be told apart by
    // it; the first name is the same for everyone.
    Bind(q, "sNom", QString(QStringLiteral("Nom ") + u.code));
    Bind(q, "sPrenom", QStringLiteral("Prénom"));
    Bind(q, "sMotPasse", u.motPasse);
    Bind(q, "iAutorisation", u.autorisation);
    Bind(q, "sModif", u.flgModification);
    Bind(q, "iRemote", u.flgRemote);
    Bind(q, "sImplantation", u.codeImplantation);
    Bind(q, "sCompte", u.numCompte);
    Bind(q, "iFinance", u.flgFinance);
    q.ExecSQL();
}

// Does not delete first, unlike InsertUser, so the caller picks an id that is not in use. The
// password is a variant so that a teacher without one can be stored as NULL.
inline void InsertTeacher(TDatabase &db, int id, const QString &login, const QVariant &motPasse,
                          const QString &nom, const QString &prenom, int codeTitre, bool obsolete = false)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral(
        "INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, CODE_TITRE, MOT_PASSE, CODE_LOGIN, "
        "OBSOLETE) VALUES (:iId, :sNom, :sPrenom, :iTitre, :sMotPasse, :sLogin, :sObsolete)"));
    Bind(q, "iId", id);
    Bind(q, "sNom", nom);
    Bind(q, "sPrenom", prenom);
    Bind(q, "iTitre", codeTitre);
    Bind(q, "sMotPasse", motPasse);
    Bind(q, "sLogin", login);
    // A current teacher gets NULL here and not "0"; only an obsolete one gets a value.
    Bind(q, "sObsolete", obsolete ? QVariant(QStringLiteral("1")) : QVariant());
    q.ExecSQL();
}

// The password is written as given, so plain text passed here would be stored as plain text.
inline void InsertFamily(TDatabase &db, int eleveId, const QString &login, const QString &storedPassword)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral(
        "INSERT INTO INFO_ELEVE (ELEVE_ID, CODE_LOGIN, MAIL_PASSWORD) VALUES (:iId, :sLogin, :sMotPasse)"));
    Bind(q, "iId", eleveId);
    Bind(q, "sLogin", login);
    Bind(q, "sMotPasse", storedPassword);
    q.ExecSQL();
}

// The program-wide records a test changes, given back as they were.
class GlobalsSnapshot
{
public:
    // Copies five records by value and assigns them back on destruction. As a fixture's member it
    // should stand before those that change the records, since members are destroyed in reverse
    // order and it then restores last.
    GlobalsSnapshot()
        : m_params(GlobalParams), m_var(GlobalVar), m_user(CurrentUser), m_offline(OfflineMode),
          m_startedOffline(StartedOffline)
    {
    }
    ~GlobalsSnapshot()
    {
        GlobalParams = m_params;
        GlobalVar = m_var;
        CurrentUser = m_user;
        OfflineMode = m_offline;
        StartedOffline = m_startedOffline;
    }

private:
    TQuioGlobalParams m_params;
    TQuioGlobalVar m_var;
    TUser m_user;
    bool m_offline;
    bool m_startedOffline;
};
