// The meal catalogue, the kiosk machines and the writes of the meal rows
// outside their collection are refused to whom lacks a right, with nothing
// written; a process without a session (kiosk, unattended modes) writes.

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "kiosks/Class_RepasMachine.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_RepasServices.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"

#include <functional>
#include <vector>

namespace {

// Runs a table of write paths against a table of users, and expects each pair either to change a
// row count as the path foretells or to throw EDroitRefuse and leave it alone. Two further tests
// cover an empty platform answer, under a user without the modification right, and the kiosk's own
// writes under a default TUser. SessionDroits sets the user for the length of a scope, so whatever
// must run as the program comes before it. This struct is the first base so that the kiosk schema
// is registered before RepasAnneeDb is constructed.
struct KiosquesDabord
{
    KiosquesDabord() { RegisterKiosksSchema(); }
};

class DroitsParametresRepas : private KiosquesDabord, public RepasAnneeDb
{
protected:
    // Saves one machine up front: the paths that only update REPAS_MACHINE, such as the staff
    // reload mark, need a row to act on. The tests open their SessionDroits later, so none of this
    // setup runs under the users they try.
    DroitsParametresRepas()
    {
        ecole = LoadYear();
        eleve = PupilOfClass(*ecole, 'P');
        autre = PupilOfClass(*ecole, '1');
        TRepasMachines machines;
        auto *m = new TRepasMachine;
        m->NOM_MACHINE = QStringLiteral("BORNE-REFECTOIRE");
        machines.AddMachine(m);
        EXPECT_TRUE(machines.Save());
    }

    static int Int(const QString &sql) { return FirstValue(sql).toInt(); }

    // One platform answer, header and one row, whose day and platform id both move with n so that
    // two calls never describe the same meal. With n = 40 the day is 2025-03-15 and the id 7040,
    // the value the kiosk test looks for in ID_LMV.
    QString Reservation(int n) const
    {
        return QStringLiteral("id_eleve;date_repas;type_repas_id;date_insert;statut;id\r\n%1;%2;%3;"
                              "2025-01-10 18:45:12;1;%4")
            .arg(eleve->ELEVE_ID)
            .arg((Day(2025, 2, 3) + n).ToDate().toString(QStringLiteral("yyyy-MM-dd")))
            .arg(repas.id)
            .arg(7000 + n);
    }

    // Two platform rows of one pupil, day and meal type: the later repeats
    // the earlier.
    void PaireEnDouble() const
    {
        for (int i = 0; i < 2; ++i) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, "
                                       "ELEVE_ID, PERSONNEL_ID, COUT, FLG_RESERVATION, TYPE_RESERVATION, "
                                       "ANNEE_SCOLAIRE) VALUES (:iId, :dJour, :iType, :iEleve, 0, 3.5, 1, 3, "
                                       ":iAnnee)"));
            // The counter gives each of the two rows its own key; all the other values are the
            // same, which is what makes them duplicates.
            q.ParamByName(QStringLiteral("iId"))
                .SetAsInteger(DataModule1->NextCounter(QStringLiteral("REPAS_ELEVE")));
            q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(Day(2025, 6, 16));
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(repas.id);
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(autre->ELEVE_ID);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
            q.ExecSQL();
        }
    }

    // The two pupils below are raw pointers looked up in this school; the fixture never deletes
    // them.
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    TEleve *autre = nullptr;
};

// One way of writing, with the right it needs and the query that shows whether it wrote. The
// number given to ecrit differs at each call, so that a path run for many users does not repeat
// its own row.
struct TCheminEcriture
{
    const char *nom;
    TBesoinEcriture besoin;
    int module;                    // the bit the path needs
    std::function<void()> prepare; // run as the program, before the count
    std::function<void(int n)> ecrit;
    const char *compte;
    std::function<int(int avant)> apres; // the count once written
};

// The users of core's list, one lacking only the bit of each module these
// paths name, and a process without a session.
struct TCasUtilisateur
{
    QString nom;
    TUser user;
    // With moduleManquant at -1 the expected answer comes from this value; once a module bit is
    // named, this value is no longer looked at.
    TManqueDroit manque = TManqueDroit::Rien;
    int moduleManquant = -1;
    bool refuse(const TCheminEcriture &c) const
    {
        // A user lacking one module bit is refused by the paths of that module alone: without the
        // Absences bit the midday mark is refused, while a meal type is still written.
        return moduleManquant >= 0 ? c.module == moduleManquant : RefuseAttendu(manque, c.besoin);
    }
};

std::vector<TCasUtilisateur> CasUtilisateurs()
{
    std::vector<TCasUtilisateur> cas;
    for (const TUtilisateurDroits &u : UtilisateursDroits())
        cas.push_back({QString::fromUtf8(u.nom), u.user, u.manque});
    for (int bit :
         {ModuleDroit::Repas, ModuleDroit::Personnel, ModuleDroit::Absences, ModuleDroit::FraisScolaire}) {
        TUser u = UtilisateurTousDroits();
        // Clears a single bit and leaves the other rights as they are. The 1 is widened before the
        // shift, since an int could not hold a bit numbered 32 or more.
        u.Autorisation &= ~(qint64(1) << bit);
        cas.push_back({QStringLiteral("sans le bit %1").arg(bit), u, TManqueDroit::Rien, bit});
    }
    cas.push_back({QStringLiteral("sans session"), TUser{}, TManqueDroit::Rien});
    return cas;
}

int PlusUn(int avant)
{
    return avant + 1;
}

} // namespace

TEST_F(DroitsParametresRepas, EachWriteIsRefusedToWhomLacksARight)
{
    // The paths below dereference both pupils, so the test stops here if the year holds no pupil
    // in one of the two classes.
    ASSERT_TRUE(eleve && autre);
    // The catalogue paths need the module right alone; those that touch what a pupil owes, below,
    // need the money right as well.
    const TBesoinEcriture catalogue{.module = true};
    const TBesoinEcriture argent{.argent = true, .module = true};
    const TCheminEcriture chemins[] = {
        {"type de repas", catalogue, ModuleDroit::Repas, nullptr,
         [](int n) {
             TTypesRepas types;
             auto *t = new TTypeRepas;
             t->LIBELLE = QStringLiteral("Potage %1").arg(n);
             t->TYPE_REPAS = kTypeRepasAutre;
             types.Add(t);
             types.Save();
         },
         "SELECT COUNT(*) FROM REPAS_TYPE", PlusUn},
        {"service de repas", catalogue, ModuleDroit::Repas, nullptr,
         [](int n) {
             TRepasServices services;
             auto *s = new TRepasService;
             s->NUMERO_SERVICE = n;
             s->LIBELLE = QStringLiteral("Service %1").arg(n);
             services.Add(s);
             services.Save();
         },
         "SELECT COUNT(*) FROM REPAS_SERVICE", PlusUn},
        {"groupe de produits", catalogue, ModuleDroit::Repas, nullptr,
         [](int n) {
             TGroupesProduits groupes;
             auto *g = new TGroupeProduit;
             g->LIBELLE = QStringLiteral("Groupe %1").arg(n);
             groupes.Add(g);
             groupes.Save();
         },
         "SELECT COUNT(*) FROM GROUPE_PRODUIT", PlusUn},
        {"produit d'un groupe", catalogue, ModuleDroit::Repas, nullptr,
         [this](int n) {
             TGroupesRepas liens;
             auto *l = new TGroupeRepas;
             l->GROUPE_PRODUIT_ID = 1;
             // Odd numbers link the product group to the meal, even ones to the sandwich.
             l->REPAS_TYPE_ID = n % 2 ? repas.id : sandwich.id;
             liens.Add(l);
             liens.Save();
         },
         "SELECT COUNT(*) FROM GROUPE_REPAS", PlusUn},
        {"borne", catalogue, ModuleDroit::Repas, nullptr,
         [](int n) {
             TRepasMachines machines;
             auto *m = new TRepasMachine;
             m->NOM_MACHINE = QStringLiteral("BORNE-%1").arg(n);
             machines.AddMachine(m);
             machines.Save();
         },
         "SELECT COUNT(*) FROM REPAS_MACHINE", PlusUn},
        {"bornes averties du personnel", catalogue, ModuleDroit::Personnel,
         [] { ExecSql(QStringLiteral("UPDATE REPAS_MACHINE SET FLG_NEW_PERSONNEL = 0")); },
         [](int) { TRepasMachines().MarqueNouveauPersonnel(); },
         "SELECT COUNT(*) FROM REPAS_MACHINE WHERE FLG_NEW_PERSONNEL = 1",
         [](int) { return Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE")); }},
        {"journal des repas supprimés", argent, ModuleDroit::Repas, nullptr,
         [this](int n) {
             TRepasSupprimer log(Day(2024, 9, 1));
             TRepasEleve r;
             // The deleted meal exists only in memory: the log is given a row with an id of its
             // own and no meal has to be stored first.
             r.Id = 90000 + n;
             r.ELEVE_ID = eleve->ELEVE_ID;
             r.REPAS_TYPE_ID = repas.id;
             r.DATE_REPAS = Day(2025, 1, 13);
             r.ANNEE_SCOLAIRE = kYear;
             log.LogDeletion(r, QStringLiteral("SECR"), Clock::Now(), QStringLiteral("PC"), 0);
         },
         "SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER", PlusUn},
        {"réservations de la plateforme", argent, ModuleDroit::Repas, nullptr,
         [this](int n) {
             TRepasEleves meals(kYear, false);
             ecole->ImporteReservationsRepasLmv(Reservation(n), 0, ecole->GetTypesRepas(), &meals);
         },
         "SELECT COUNT(*) FROM REPAS_ELEVE", PlusUn},
        {"doublons des réservations", argent, ModuleDroit::Repas,
         [this] {
             // Starts again from exactly one pair each time. A refused user leaves the pair in
             // place, and without this delete the next case would find four equal rows, so that
             // removing the duplicates would no longer lower the count by one.
             ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE WHERE ELEVE_ID = %1").arg(autre->ELEVE_ID));
             PaireEnDouble();
         },
         [this](int) { ecole->SupprimeDoublonsReservationsRepas(); }, "SELECT COUNT(*) FROM REPAS_ELEVE",
         [](int avant) { return avant - 1; }},
        // The mark says its refusal rather than a failed mark.
        {"présence de midi", catalogue, ModuleDroit::Absences, nullptr,
         [this](int n) { ecole->AjouteAbsenceMidi(eleve, Day(2025, 1, 13) + n); },
         "SELECT COUNT(*) FROM ABSENCES_MIDI", PlusUn},
    };
    // Shared by all paths and users and never reset, so labels, service numbers and reservation
    // days stay distinct through the whole run.
    int n = 0;
    for (const TCheminEcriture &c : chemins)
        for (const TCasUtilisateur &u : CasUtilisateurs()) {
            // Must come before the count and before the session opens: it changes rows that the
            // user under test may have no right to touch.
            if (c.prepare)
                c.prepare();
            const QString compte = QString::fromLatin1(c.compte);
            const int avant = Int(compte);
            const bool refuse = u.refuse(c);
            // Lives until the end of this pass of the loop; both the write and the count after it
            // happen under this user, and the next prepare does not.
            SessionDroits session(u.user);
            if (refuse) {
                try {
                    c.ecrit(++n);
                    // Records the failure and goes on, so the count below still tells whether the
                    // refused write reached the table. An exception of another type is not caught
                    // here and fails the test.
                    ADD_FAILURE() << c.nom << " / " << qPrintable(u.nom) << ": written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                EXPECT_EQ(Int(compte), avant) << c.nom << " / " << qPrintable(u.nom);
            } else {
                EXPECT_NO_THROW(c.ecrit(++n)) << c.nom << " / " << qPrintable(u.nom);
                // The expected count depends on the path: one more row for most, one fewer for the
                // duplicates, and the number of machines for the staff mark, whatever the count
                // was before.
                EXPECT_EQ(Int(compte), c.apres(avant)) << c.nom << " / " << qPrintable(u.nom);
            }
        }
}

// A platform answer with nothing in it changes nothing: a user who may not
// write still opens the windows that ask the platform.
TEST_F(DroitsParametresRepas, AnEmptyPlatformAnswerNeedsNoRight)
{
    TUser lecture = UtilisateurTousDroits();
    // Everything is allowed but modification, so a refusal could only come from that right.
    lecture.DroitModification = false;
    SessionDroits session(lecture);
    const int avant = Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE"));
    // Two forms of nothing: no text at all, and a header without a row. Both must return 0 and
    // throw nothing.
    for (const QString &texte :
         {QString(), QStringLiteral("id_eleve;date_repas;type_repas_id;date_insert;statut;id")}) {
        TRepasEleves meals(kYear, false);
        EXPECT_EQ(ecole->ImporteReservationsRepasLmv(texte, 0, ecole->GetTypesRepas(), &meals), 0);
    }
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE")), avant);
}

// At a kiosk nobody logs in: a card scanned, a staff member's badge, the
// midday mark, the day's platform reservations and the kiosk's own reload
// request are written without any right.
TEST_F(DroitsParametresRepas, AKioskWritesWithoutASession)
{
    TPersonnels *personnels = ecole->GetPersonnels();
    // GetItem(0) below needs at least one staff member.
    ASSERT_TRUE(personnels && personnels->Count() > 0);
    TPersonnel *membre = personnels->GetItem(0);
    struct Cas
    {
        const char *nom;
        std::function<bool()> ecrit;
        // Each query is narrowed to the pupil, staff member, platform id or flag the case writes,
        // so that exactly one more row is expected.
        QString compte;
    };
    const Cas cas[] = {
        {"carte d'un élève", [&] { return ecole->EnregistreRepasScan(eleve, repas.id, Day(2025, 1, 13), 3); },
         QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE ELEVE_ID = %1").arg(eleve->ELEVE_ID)},
        {"badge du personnel",
         [&] { return ecole->EnregistreRepasScanPersonnel(membre, repas.id, Day(2025, 1, 13), 3, {}); },
         QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE PERSONNEL_ID = %1").arg(membre->Id)},
        {"réservations du jour",
         [&] {
             TRepasEleves meals(kYear, false);
             ecole->ImporteReservationsRepasLmv(Reservation(40), 0, ecole->GetTypesRepas(), &meals);
             // The import's own result is not looked at here; the count on id 7040 decides whether
             // the row was written.
             return true;
         },
         QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE ID_LMV = 7040")},
        {"présence de midi", [&] { return ecole->AjouteAbsenceMidi(eleve, Day(2025, 1, 13)); },
         QStringLiteral("SELECT COUNT(*) FROM ABSENCES_MIDI WHERE ELEVE_ID = %1").arg(eleve->ELEVE_ID)},
        {"rechargement lu par la borne",
         [] {
             TRepasMachines machines;
             TRepasMachine *m = machines.GetMachine(0);
             m->FLG_NEW_PERSONNEL = false;
             machines.AddMachine(m);
             return machines.Save();
         },
         QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE WHERE FLG_NEW_PERSONNEL = 0")},
    };
    // Raises the flag on all machines first, so that the last case starts from a count of 0 and
    // clearing one machine's flag brings it to 1. It has to precede the session below, which lasts
    // to the end of the test.
    ExecSql(QStringLiteral("UPDATE REPAS_MACHINE SET FLG_NEW_PERSONNEL = 1"));
    SessionDroits borne(TUser{});
    for (const Cas &c : cas) {
        const int avant = Int(c.compte);
        // Stays false if the write throws, so the failure shows in both of the next checks.
        bool ecrit = false;
        EXPECT_NO_THROW(ecrit = c.ecrit()) << c.nom;
        EXPECT_TRUE(ecrit) << c.nom;
        EXPECT_EQ(Int(c.compte), avant + 1) << c.nom;
    }
}
