// The writes of the outside bodies' parameters page: identifiers from the
// counter, the year's collection following the table, typed texts checked
// against their columns, a body still paying for a pupil kept, and nothing
// written without the settings right.
#include "model/school/ParamOrganismes.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/school/Class_Organisme.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"
#include "model/student/StudentSchema.h"

#include <functional>

namespace {

// Exists only for its constructor, so that the registration can run as part of building the base
// classes.
struct SchemaEleves
{
    SchemaEleves() { RegisterStudentSchema(); }
};

// Bases are built in the order listed, so the pupil tables are registered before SchoolDb creates
// its data module. Swapping the two bases, or registering in the constructor body below, would
// come after that module was created.
class ParamOrganismes : private SchemaEleves, public SchoolDb
{
protected:
    ParamOrganismes()
    {
        Exec(QStringLiteral("INSERT INTO ORGANISME_EXTERIEUR (ORGANISME_ID, NOM, LOCALITE) VALUES "
                            "(5, 'CPAS de Namur', 'Namur')"));
        // The counter is named ORGANISMES, unlike the table ORGANISME_EXTERIEUR. At 5, it gives 6
        // to the next body.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 5 WHERE TABLE_NAME = 'ORGANISMES'"));
        // Pupil 1 keeps body 5 in use, and pupil 2 starts without one so that a test can assign it
        // later.
        Exec(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, ORGANISME_ID) VALUES (1, 5), (2, NULL)"));
    }

    // "id:nom:code postal:localité" of every stored body, by identifier.
    static QString Stockes()
    {
        QStringList l;
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ORGANISME_ID, NOM, CODE_POSTAL, LOCALITE FROM ORGANISME_EXTERIEUR "
                                   "ORDER BY ORGANISME_ID"));
        q.Open();
        // A NULL column becomes empty text between two colons, so the initial body reads "5:CPAS
        // de Namur::Namur".
        for (; !q.Eof(); q.Next())
            l << QStringList{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                             q.Fields(3).AsString()}
                     .join(QLatin1Char(':'));
        return l.join(QLatin1Char('|'));
    }
    // The same, from the collection.
    static QString EnMemoire(const TOrganismes &organismes)
    {
        QStringList l;
        for (int i = 0; i < organismes.Count(); ++i) {
            const TOrganisme *o = organismes.GetItem(i);
            l << QStringList{QString::number(o->Id), o->NOM, o->CODE_POSTAL, o->LOCALITE}.join(
                QLatin1Char(':'));
        }
        // Makes the text independent of the collection's order. It matches the order by identifier
        // in Stockes as long as the identifiers have one digit; "10:" would sort before "5:".
        l.sort();
        return l.join(QLatin1Char('|'));
    }
    // Sets no identifier: EnregistreOrganisme takes it as a separate argument, with 0 to create a
    // body.
    static TOrganisme Saisie(const QString &nom, const QString &cp, const QString &localite)
    {
        TOrganisme o;
        o.NOM = nom;
        o.CODE_POSTAL = cp;
        o.LOCALITE = localite;
        return o;
    }
};

// Each step on the stored bodies; a refused one changes nothing and says why.
TEST_F(ParamOrganismes, StepsWriteOrRefuseWithTheReason)
{
    // The steps share this collection and the table and run in sequence, so each expected state
    // builds on the one before. Inserting or moving a step means adjusting those that follow.
    TOrganismes organismes;
    const QString namur = QStringLiteral("5:CPAS de Namur::Namur");
    const QString sajAvant = QStringLiteral("6:SAJ:4000:Liège");
    const QString saj = QStringLiteral("6:SAJ de Liège:4020:Liège");
    // One character more than the 35 that the Localité field allows.
    const QString longue = QString(36, QLatin1Char('x'));
    // "ecrit" performs the write and fills in the message it is given; "apres" is the state
    // expected in both the table and the collection once it returns.
    struct Etape
    {
        const char *nom;
        std::function<bool(QString &)> ecrit;
        bool accepte;
        QString message;
        QString apres;
    };
    const Etape etapes[] = {
        {"ajout, identifiant du compteur",
         [&](QString &m) {
             // The new identifier comes back through the optional last argument. The spaces typed
             // around SAJ are removed before storing, as sajAvant shows.
             int id = 0;
             const bool ok = EnregistreOrganisme(
                 organismes, 0,
                 Saisie(QStringLiteral(" SAJ "), QStringLiteral("4000"), QStringLiteral("Liège")), m, &id);
             EXPECT_EQ(id, 6);
             return ok;
         },
         true, QString(), namur + u'|' + sajAvant},
        {"modification",
         [&](QString &m) {
             return EnregistreOrganisme(
                 organismes, 6,
                 Saisie(QStringLiteral("SAJ de Liège"), QStringLiteral("4020"), QStringLiteral("Liège")), m);
         },
         true, QString(), namur + u'|' + saj},
        {"nom vide",
         [&](QString &m) {
             // A name made only of spaces counts as empty, since the text is trimmed before the
             // check.
             return EnregistreOrganisme(organismes, 6, Saisie(QStringLiteral("  "), QString(), QString()), m);
         },
         false, QStringLiteral("Le nom de l'organisme est obligatoire."), namur + u'|' + saj},
        {"localité trop longue",
         [&](QString &m) {
             return EnregistreOrganisme(organismes, 0, Saisie(QStringLiteral("X"), QString(), longue), m);
         },
         false, QStringLiteral("Le champ « Localité » ne peut pas dépasser 35 caractères."),
         namur + u'|' + saj},
        {"code postal en lettres",
         [&](QString &m) {
             return EnregistreOrganisme(organismes, 6,
                                        Saisie(QStringLiteral("SAJ"), QStringLiteral("B-40"), QString()), m);
         },
         false, QStringLiteral("Le code postal ne peut contenir que des chiffres."), namur + u'|' + saj},
        {"organisme disparu",
         [&](QString &m) {
             // An unknown identifier is reported as a body that has disappeared; it does not
             // create a new one.
             return EnregistreOrganisme(organismes, 99, Saisie(QStringLiteral("X"), {}, {}), m);
         },
         false,
         QStringLiteral("Cet organisme n'existe plus : il a peut-être été supprimé par un autre poste."),
         namur + u'|' + saj},
        {"suppression d'un organisme qui paie pour un élève",
         [&](QString &m) { return SupprimeOrganisme(organismes, 5, m); }, false,
         QStringLiteral(
             "L'organisme « CPAS de Namur » est choisi dans le dossier de 1 élève(s) : il ne peut pas "
             "être supprimé."),
         namur + u'|' + saj},
        {"suppression", [&](QString &m) { return SupprimeOrganisme(organismes, 6, m); }, true, QString(),
         namur},
    };
    for (const Etape &e : etapes) {
        SCOPED_TRACE(e.nom);
        // Starts with leftover text, so an accepted write passes only if it clears the message
        // itself.
        QString message = QStringLiteral("reste");
        EXPECT_EQ(e.ecrit(message), e.accepte);
        EXPECT_EQ(message, e.message);
        EXPECT_EQ(Stockes(), e.apres);
        EXPECT_EQ(EnMemoire(organismes), e.apres);
        // Holds after the deletion step too: the removed body is not left waiting in the
        // collection's Deleted list.
        EXPECT_EQ(organismes.Deleted.size(), 0);
    }
    // One body was created, so the counter moved once, from 5 to 6. The refused creation used no
    // number, and deleting body 6 does not give its number back.
    EXPECT_EQ(CounterValue(QStringLiteral("ORGANISMES")), 6);
}

// The pupil's record is read in the deletion's transaction: a body chosen
// after the collection was loaded is kept too, and once no record names it
// it goes.
TEST_F(ParamOrganismes, InUseIsDecidedWhenDeleting)
{
    TOrganismes organismes;
    ASSERT_NE(organismes.FindById(5), nullptr);
    // Changed directly in the table, after the collection was loaded. The refusal must then count
    // two pupils, which a count taken at loading time would have missed.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = 5 WHERE ELEVE_ID = 2"));
    QString message;
    EXPECT_FALSE(SupprimeOrganisme(organismes, 5, message));
    EXPECT_TRUE(message.contains(QStringLiteral("2 élève(s)"))) << message.toStdString();
    // A refused deletion leaves the object in the collection, so the page can go on showing it.
    ASSERT_NE(organismes.FindById(5), nullptr);

    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = NULL"));
    EXPECT_TRUE(SupprimeOrganisme(organismes, 5, message));
    EXPECT_EQ(Stockes(), QString());
    EXPECT_EQ(organismes.Count(), 0);
}

// Without the change right or the school's module every write raises before
// anything changes, in the table or in the collection.
TEST_F(ParamOrganismes, WritesNeedTheSettingsRight)
{
    TOrganismes organismes;
    // A creation, a change and a deletion, each of which would otherwise get past or reach the
    // ordinary checks. Body 5 is used by pupil 1, so without the rights check its deletion would
    // return false with a message; the exception shows that the right is tested first.
    const std::function<void()> ecritures[] = {
        [&] {
            QString m;
            EnregistreOrganisme(organismes, 0, Saisie(QStringLiteral("SAJ"), {}, {}), m);
        },
        [&] {
            QString m;
            EnregistreOrganisme(organismes, 5, Saisie(QStringLiteral("Autre"), {}, {}), m);
        },
        [&] {
            QString m;
            SupprimeOrganisme(organismes, 5, m);
        },
    };
    // Read once, before any session is opened, and compared after each attempt by each user.
    const QString avant = Stockes();
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        // Users who are not expected to be refused are skipped: this test covers refusals only.
        if (!RefuseAttendu(u.manque, {.module = true}))
            continue;
        // Lives for one turn of the loop, so each user's writes run in a session of their own.
        SessionDroits session(u.user);
        int i = 0;
        for (const auto &ecrit : ecritures) {
            EXPECT_THROW(ecrit(), EDroitRefuse) << u.nom << " " << i++;
            EXPECT_EQ(Stockes(), avant) << u.nom;
            EXPECT_EQ(EnMemoire(organismes), avant) << u.nom;
        }
    }
}

} // namespace
