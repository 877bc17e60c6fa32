#include "meals/EchangeRepasLmv.h"

#include "core/Droits.h"
#include "core/base/TraceLogs.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "core/tests/comm/FakeComm.h"
#include "meals/tests/PanneRepasEleve.h"
#include "meals/tests/RepasAnneeFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ostream>
#include <vector>

namespace {

const char *const kCleLmv = "athenee";
const char *const kUrlLmv = "https://api.lumeval.test/repas";

const char *NomPolitique(TPolitiqueLmv p)
{
    switch (p) {
    case TPolitiqueLmv::CompteRepas:
        return "pupil account";
    case TPolitiqueLmv::CommandeRepas:
        return "orders overview";
    case TPolitiqueLmv::ReservationProfesseur:
        return "staff reservations";
    case TPolitiqueLmv::BorneCommande:
        return "ordering terminal";
    }
    return "?";
}

const TPolitiqueLmv kPolitiques[] = {TPolitiqueLmv::CompteRepas, TPolitiqueLmv::CommandeRepas,
                                     TPolitiqueLmv::ReservationProfesseur};

// The demo year with the stand-in library in the program's folder, the
// platform's settings filled and every status text kept.
class EchangeRepasLmv : public RepasAnneeDb
{
protected:
    EchangeRepasLmv()
    {
        fake.Use();
        GlobalParams.REPAS_LMV = 3;
        GlobalParams.RESCLA_SEC = false;
        GlobalParams.IdentifiantLumeval = QString::fromLatin1(kCleLmv);
        GlobalParams.API_URL = QString::fromLatin1(kUrlLmv);
        ecole = LoadYear();
        primaire = PupilOfClass(*ecole, 'P');
        secondaire = PupilOfClass(*ecole, '1');
        jour = Day(2025, 1, 20);
    }

    std::unique_ptr<TEchangeRepasLmv> Echange(TPolitiqueLmv p)
    {
        return std::make_unique<TEchangeRepasLmv>(p, ecole.get(), [this](const QString &t) { statuts << t; });
    }

    // A stored reservation of the pupil, in `repas`.
    TRepasEleve *Reserve(TRepasEleves &repas, int eleveId, bool pris = false)
    {
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->REPAS_TYPE_ID = repas_.id;
        r->DATE_REPAS = jour;
        r->COUT = Cents(350);
        r->FLG_RESERVATION = true;
        r->FLG_REPAS_PRIS = pris;
        r->ID_LMV = 7001;
        repas.Add(r);
        repas.Save();
        return r;
    }

    QStringList Appels()
    {
        QStringList noms;
        for (const FakeCall &c : fake.TakeCalls())
            noms << c.call;
        return noms;
    }

    static int Scalaire(const QString &sql, int id = 0)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        if (sql.contains(QLatin1String(":iId")))
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    static int Echec(int repasId)
    {
        return Scalaire(QStringLiteral("SELECT FLG_FAIL_LMV FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = :iId"),
                        repasId);
    }
    static int EnAttente() { return Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_LMV_SUPPRESSION")); }
    QStringList File() const
    {
        return ecole->ElevesEchecRepasLmv ? *ecole->ElevesEchecRepasLmv : QStringList();
    }

    static QString Ligne(int eleve, TDateTime day, int type, const char *statut, int id)
    {
        return QStringLiteral("%1;%2;%3;2025-01-10 18:45:12;%4;%5")
            .arg(eleve)
            .arg(day.ToDate().toString(QStringLiteral("yyyy-MM-dd")))
            .arg(type)
            .arg(QLatin1String(statut))
            .arg(id);
    }
    static QString Texte(const QStringList &lignes)
    {
        return (QStringList{QStringLiteral("id_eleve;date_repas;type_repas_id;date_insert;statut;id")} +
                lignes)
            .join(QStringLiteral("\r\n"));
    }
    // The platform's answer to either import export.
    void Repond(const QString &texte)
    {
        fake.Script("LMVGetReservationEleveFromDateWithID", 0, texte);
        fake.Script("LMVGetReservationAllEleveOneDayWithID", 0, texte);
    }

    FakeCommFolder fake;
    std::unique_ptr<TEcole> ecole;
    TEleve *primaire = nullptr;
    TEleve *secondaire = nullptr;
    TDateTime jour;
    QStringList statuts;
    TypeFixture &repas_ = repas;
};

// Who may exchange: the window's mode, the pupil's level for the pupil
// account, RESCLA_SEC for the staff window; mode 0 calls nothing and says nothing.
TEST_F(EchangeRepasLmv, GatesOfEachWindow)
{
    ASSERT_TRUE(primaire && secondaire);
    const QStringList tout = {
        QStringLiteral("LMVCheckInternetTCP"),       QStringLiteral("IMPORT"),
        QStringLiteral("LMVCheckInternetTCP"),       QStringLiteral("LMVSetReservationEleve"),
        QStringLiteral("LMVDeleteReservationEleve"), QStringLiteral("LMVPutSoldeRepas")};
    const QStringList importSeul = {QStringLiteral("LMVCheckInternetTCP"), QStringLiteral("IMPORT")};
    struct Cas
    {
        TPolitiqueLmv politique;
        int mode;
        bool rescla;
        bool elevePrimaire;
        bool bibliotheque;
        QStringList appels;
    };
    const Cas cas[] = {
        {TPolitiqueLmv::CompteRepas, 0, true, true, false, {}},
        {TPolitiqueLmv::CommandeRepas, 0, true, true, false, {}},
        {TPolitiqueLmv::ReservationProfesseur, 0, true, true, false, {}},
        {TPolitiqueLmv::CompteRepas, 1, false, true, true, tout},
        {TPolitiqueLmv::CompteRepas, 1, false, false, true, {}},
        {TPolitiqueLmv::CompteRepas, 2, false, true, true, {}},
        {TPolitiqueLmv::CompteRepas, 2, false, false, true, tout},
        {TPolitiqueLmv::CompteRepas, 3, false, false, true, tout},
        {TPolitiqueLmv::CommandeRepas, 1, false, false, true, tout},
        {TPolitiqueLmv::ReservationProfesseur, 1, false, false, true, tout},
        {TPolitiqueLmv::ReservationProfesseur, 2, false, true, false, {}},
        {TPolitiqueLmv::ReservationProfesseur, 2, true, true, true, tout},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(::testing::Message() << NomPolitique(c.politique) << " mode " << c.mode << " rescla "
                                          << c.rescla << (c.elevePrimaire ? " primary" : " secondary"));
        GlobalParams.REPAS_LMV = c.mode;
        GlobalParams.RESCLA_SEC = c.rescla;
        TEleve *eleve = c.elevePrimaire ? primaire : secondaire;
        TRepasElevesReduit repas(kYear, eleve->ELEVE_ID, true, false);
        TRepasEleve *ligne = Reserve(repas, eleve->ELEVE_ID);
        Appels();
        statuts.clear();
        {
            auto echange = Echange(c.politique);
            EXPECT_EQ(echange->BibliothequeChargee(), c.bibliotheque);
            echange->ImportOnlineReservations(eleve, jour, &repas);
            echange->SendReservation(ligne, &repas);
            echange->DeleteOnlineReservation(*ligne);
            echange->SendMealBalance(eleve);
        }
        QStringList appels = Appels();
        appels.replaceInStrings(QRegularExpression(QStringLiteral("^LMVGetReservation.*WithID$")),
                                QStringLiteral("IMPORT"));
        // The staff window imports in mode 2 without RESCLA_SEC, but holds no library to call.
        EXPECT_EQ(appels, c.appels);
        if (c.mode == 0)
            EXPECT_TRUE(statuts.isEmpty()) << statuts.join(u'|').toStdString();
        else
            EXPECT_EQ(statuts.last(), QString()); // cleared when the window closes
        EXPECT_EQ(Echec(ligne->Id), 0);
        EXPECT_EQ(EnAttente(), 0);
        EXPECT_TRUE(File().isEmpty());
    }
}

// The import asks for the window's pupil from today or for every pupil of
// the window's day, with the key and the address, brings the reservation in
// and says so; bad platform text leaves the rows and says why.
TEST_F(EchangeRepasLmv, ImportOfEachWindow)
{
    for (TPolitiqueLmv p : kPolitiques) {
        SCOPED_TRACE(NomPolitique(p));
        const bool compte = p == TPolitiqueLmv::CompteRepas;
        const TDateTime jourImport = Day(2025, 1, 21 + int(p));
        Repond(Texte({Ligne(primaire->ELEVE_ID, jourImport, repas.id, "1", 8100 + int(p))}));
        statuts.clear();
        Appels();
        auto echange = Echange(p);
        TRepasEleves repasAnnee(kYear, false);
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        const QList<FakeCall> appels = fake.TakeCalls();
        ASSERT_EQ(appels.size(), 2);
        const FakeCall &import = appels[1];
        if (compte) {
            EXPECT_EQ(import.call, QStringLiteral("LMVGetReservationEleveFromDateWithID"));
            EXPECT_EQ(import.args, QStringList({QString::number(primaire->ELEVE_ID),
                                                QString::number(Clock::Today().Value(), 'g', 17),
                                                QString::fromLatin1(kCleLmv), QString::fromLatin1(kUrlLmv)}));
            EXPECT_EQ(statuts, QStringList{QStringLiteral("Importation des repas réussi pour : ") +
                                           primaire->GetNomPrenom()});
        } else {
            EXPECT_EQ(import.call, QStringLiteral("LMVGetReservationAllEleveOneDayWithID"));
            EXPECT_EQ(import.args, QStringList({QString::number(jour.Value(), 'g', 17),
                                                QString::fromLatin1(kCleLmv), QString::fromLatin1(kUrlLmv)}));
            EXPECT_EQ(statuts, QStringList{QStringLiteral("Importation des repas depuis Lumeval réussi à ") +
                                           FormatTimeLong(Clock::Now())});
        }
        const QList<StoredMeal> lignes = Stored(false, primaire->ELEVE_ID, jourImport);
        ASSERT_EQ(lignes.size(), 1);
        EXPECT_EQ(lignes[0].idLmv, 8100 + int(p));
        EXPECT_TRUE(lignes[0].reservation);

        // A line cut short refuses the whole text.
        Repond(Texte(
            {Ligne(primaire->ELEVE_ID, Day(2025, 1, 27), repas.id, "1", 8200), QStringLiteral("12;2025")}));
        statuts.clear();
        const int avant = CountRows();
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        EXPECT_EQ(CountRows(), avant);
        ASSERT_EQ(statuts.size(), 2);
        EXPECT_TRUE(
            statuts[1].startsWith(QStringLiteral("Les réservations de la plateforme sont refusées, ligne 3")))
            << statuts[1].toStdString();
    }
}

// The lines the import leaves aside (a day outside the current and the next
// school year, a pupil the year does not hold) are counted at the end of the
// window's status text; an import that left nothing aside says no more.
TEST_F(EchangeRepasLmv, LinesLeftAsideAreToldAtTheEnd)
{
    const int inconnu = school.studentIds.last() + 1000;
    for (TPolitiqueLmv p : kPolitiques) {
        SCOPED_TRACE(NomPolitique(p));
        const TDateTime garde = Day(2025, 2, 3 + int(p));
        Repond(Texte({Ligne(primaire->ELEVE_ID, garde, repas.id, "1", 8400),
                      Ligne(primaire->ELEVE_ID, Day(2024, 6, 3), repas.id, "1", 8401),
                      Ligne(primaire->ELEVE_ID, Day(2026, 9, 7), repas.id, "1", 8402),
                      Ligne(inconnu, garde, repas.id, "1", 8403)}));
        auto echange = Echange(p);
        TRepasEleves repasAnnee(kYear, false);
        statuts.clear();
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        ASSERT_EQ(statuts.size(), 2);
        EXPECT_EQ(statuts[1],
                  statuts[0] + QStringLiteral(". 3 réservations non importées : 2 hors de l'année "
                                              "scolaire en cours et de la suivante, 1 pour un élève "
                                              "inconnu de l'année scolaire."));
        EXPECT_EQ(Stored(false, primaire->ELEVE_ID, garde).size(), 1);
        EXPECT_EQ(CountRows(), 1 + int(p));

        statuts.clear();
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        EXPECT_EQ(statuts.size(), 2);
        Repond(Texte({Ligne(primaire->ELEVE_ID, garde, repas.id, "1", 8400)}));
        statuts.clear();
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        EXPECT_EQ(statuts.size(), 1);
    }
}

// The pupil account's collection after an import the database refused: the
// status bar says why, and the window's next save writes nothing of it (no
// added meal, the cancelled reservation kept, no deletion logged).
TEST_F(EchangeRepasLmv, ARefusedImportLeavesNothingForTheWindowsSave)
{
    TRepasElevesReduit repasEleve(kYear, primaire->ELEVE_ID, true, false);
    TRepasEleve *gardee = Reserve(repasEleve, primaire->ELEVE_ID);
    const TDateTime nouveau = Day(2025, 1, 27);
    Repond(Texte({Ligne(primaire->ELEVE_ID, nouveau, repas.id, "1", 8500),
                  Ligne(primaire->ELEVE_ID, jour, repas.id, "0", 7001)}));
    auto echange = Echange(TPolitiqueLmv::CompteRepas);
    const int avant = CountRows();
    statuts.clear();
    {
        PanneRepasEleve panne("DELETE");
        echange->ImportOnlineReservations(primaire, jour, &repasEleve);
    }
    ASSERT_EQ(statuts.size(), 2);
    EXPECT_TRUE(statuts[1].contains(QStringLiteral("panne"))) << statuts[1].toStdString();
    ASSERT_EQ(repasEleve.Count(), 1);
    EXPECT_EQ(repasEleve.GetItem(0), gardee);
    EXPECT_FALSE(repasEleve.IsModified());

    repasEleve.Save();
    EXPECT_EQ(CountRows(), avant);
    EXPECT_TRUE(Stored(false, primaire->ELEVE_ID, nouveau).isEmpty());
    EXPECT_EQ(Stored(false, primaire->ELEVE_ID, jour).size(), 1);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 0);
}

// A user who may not write: the platform's reservations wait, the window
// keeps its rows and the status bar says why.
TEST_F(EchangeRepasLmv, ImportRefusedWithoutTheRight)
{
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    const TUser avant = CurrentUser;
    CurrentUser = lecture;
    Repond(Texte({Ligne(primaire->ELEVE_ID, jour, repas.id, "1", 8300)}));
    for (TPolitiqueLmv p : kPolitiques) {
        SCOPED_TRACE(NomPolitique(p));
        auto echange = Echange(p);
        statuts.clear();
        TRepasEleves repasAnnee(kYear, false);
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        EXPECT_EQ(statuts.size(), 2);
        EXPECT_EQ(statuts.last(), kRefusDroit);
        EXPECT_EQ(CountRows(), 0);
    }
    CurrentUser = avant;
}

// Offline: the window's failure text, no request; the verdict holds a
// minute, and the overview windows name the first failure until a success.
TEST_F(EchangeRepasLmv, OfflineImportTexts)
{
    fake.Script("LMVCheckInternetTCP", 0);
    for (TPolitiqueLmv p : kPolitiques) {
        SCOPED_TRACE(NomPolitique(p));
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        const QString dix = FormatTimeLong(Clock::Now());
        auto echange = Echange(p);
        TRepasEleves repasAnnee(kYear, false);
        statuts.clear();
        Appels();
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 40));
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        // Within the minute the network is not asked again.
        EXPECT_EQ(Appels(), QStringList{QStringLiteral("LMVCheckInternetTCP")});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 5, 0));
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        EXPECT_EQ(Appels(), QStringList{QStringLiteral("LMVCheckInternetTCP")});
        const QString echec =
            p == TPolitiqueLmv::CompteRepas
                ? QStringLiteral("Importation des repas depuis Lumeval impossible pour : ") +
                      primaire->GetNomPrenom() + QStringLiteral(" Vérifiez votre connexion internet.")
                : QStringLiteral("Importation des repas depuis Lumeval impossible depuis : ") + dix +
                      QStringLiteral(" Vérifier votre connexion internet.");
        EXPECT_EQ(statuts, QStringList({echec, echec, echec}));

        fake.Script("LMVCheckInternetTCP", 1);
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 7, 0));
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        EXPECT_TRUE(echange->PremierEchecImport().IsZero());
        if (p != TPolitiqueLmv::CompteRepas)
            EXPECT_EQ(statuts.last(), QStringLiteral("Importation des repas depuis Lumeval réussi à ") +
                                          FormatTimeLong(Clock::Now()));
        fake.Script("LMVCheckInternetTCP", 0);
    }
}

// A reservation that did not reach the platform, offline or refused, is
// flagged and its pupil queued in every window; the next online import sends
// it again and clears the flag only when the platform takes it.
TEST_F(EchangeRepasLmv, QueuedSendsAndTheirResend)
{
    struct Cas
    {
        const char *nom;
        int verification; // the internet check's answer at the send
        int premierEnvoi; // the platform's answer at the send
        int renvoi;       // its answer at the re-send
        QStringList appelsEnvoi;
        int drapeauFinal;
    };
    const QString check = QStringLiteral("LMVCheckInternetTCP"),
                  set = QStringLiteral("LMVSetReservationEleve");
    const Cas cas[] = {
        {"offline, accepted later", 0, 1, 1, {check}, 0},
        {"offline, refused later", 0, 1, 0, {check}, 1},
        {"refused online, accepted later", 1, 0, 1, {check, set}, 0},
        {"accepted at once", 1, 1, 1, {check, set}, 0},
    };
    for (TPolitiqueLmv p : kPolitiques) {
        for (const Cas &c : cas) {
            SCOPED_TRACE(::testing::Message() << NomPolitique(p) << ": " << c.nom);
            Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
            ecole->ElevesEchecRepasLmv->clear();
            TRepasElevesReduit repasEleve(kYear, primaire->ELEVE_ID, true, false);
            TRepasEleve *ligne = Reserve(repasEleve, primaire->ELEVE_ID);
            auto echange = Echange(p);
            fake.Script("LMVCheckInternetTCP", c.verification);
            fake.Script("LMVSetReservationEleve", c.premierEnvoi);
            Appels();
            echange->SendReservation(ligne, &repasEleve);
            EXPECT_EQ(Appels(), c.appelsEnvoi);
            const bool livre = c.verification == 1 && c.premierEnvoi == 1;
            EXPECT_EQ(Echec(ligne->Id), livre ? 0 : 1);
            EXPECT_EQ(File(), livre ? QStringList() : QStringList{QString::number(primaire->ELEVE_ID)});

            // Back online after the minute: the import sends the flagged row first.
            Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 2, 0));
            fake.Script("LMVCheckInternetTCP", 1);
            fake.Script("LMVSetReservationEleve", c.renvoi);
            Repond(QString());
            echange->ImportOnlineReservations(primaire, jour, &repasEleve);
            const QStringList appels = Appels();
            EXPECT_EQ(appels.count(set), livre ? 0 : 1);
            const int drapeau = livre ? 0 : c.drapeauFinal;
            EXPECT_EQ(Echec(ligne->Id), drapeau);
            EXPECT_EQ(File(), drapeau ? QStringList{QString::number(primaire->ELEVE_ID)} : QStringList());
            repasEleve.Delete(ligne);
            repasEleve.Save();
        }
    }
}

// The queue as the year loads it: a pupil of another year is skipped at
// every re-send and stays; a flagged row of the year is sent.
TEST_F(EchangeRepasLmv, QueueLoadedWithTheYear)
{
    TRepasElevesReduit repasEleve(kYear, secondaire->ELEVE_ID, true, false);
    TRepasEleve *ligne = Reserve(repasEleve, secondaire->ELEVE_ID);
    ligne->FLG_FAIL_LMV = true;
    repasEleve.Add(ligne);
    repasEleve.Save();
    const int eleveId = secondaire->ELEVE_ID;
    GlobalParams.ANNEE = kYear;
    ecole = LoadYear();
    ASSERT_TRUE(ecole->ElevesEchecRepasLmv);
    ecole->ElevesEchecRepasLmv->prepend(QStringLiteral("999999"));
    auto echange = Echange(TPolitiqueLmv::CommandeRepas);
    Appels();
    echange->ResendQueuedReservations();
    const QList<FakeCall> appels = fake.TakeCalls();
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels[0].call, QStringLiteral("LMVSetReservationEleve"));
    EXPECT_EQ(appels[0].args, QStringList({QString::number(eleveId), QString::number(repas.id),
                                           QString::number(jour.Value(), 'g', 17),
                                           QString::fromLatin1(kCleLmv), QString::fromLatin1(kUrlLmv)}));
    EXPECT_EQ(Echec(ligne->Id), 0);
    EXPECT_EQ(File(), QStringList{QStringLiteral("999999")});
}

// A deletion the platform did not take waits; the import leaves the meal
// deleted while the platform still lists it; the re-send delivers it, or the
// platform's own cancellation settles it.
TEST_F(EchangeRepasLmv, DeletionRetriedNeverResurrected)
{
    struct Cas
    {
        const char *nom;
        int verification; // before the deletion, to leave an offline verdict
        int suppression;  // the platform's answer to the deletion
        bool annuleeParLaPlateforme;
    };
    const Cas cas[] = {
        {"refused, delivered at the re-send", 1, 0, false},
        {"offline, delivered at the re-send", 0, 1, false},
        {"refused, cancelled on the platform meanwhile", 1, 0, true},
    };
    for (TPolitiqueLmv p : kPolitiques) {
        for (const Cas &c : cas) {
            SCOPED_TRACE(::testing::Message() << NomPolitique(p) << ": " << c.nom);
            Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
            TRepasElevesReduit repasEleve(kYear, primaire->ELEVE_ID, true, false);
            TRepasEleve *ligne = Reserve(repasEleve, primaire->ELEVE_ID);
            const TRepasEleve copie = *ligne;
            auto echange = Echange(p);
            fake.Script("LMVCheckInternetTCP", c.verification);
            fake.Script("LMVDeleteReservationEleve", c.suppression);
            TRepasEleves repasAnnee(kYear, false);
            Repond(QString());
            echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
            Appels();
            repasEleve.Delete(ligne);
            repasEleve.Save();
            echange->DeleteOnlineReservation(copie);
            EXPECT_EQ(Appels().count(QStringLiteral("LMVDeleteReservationEleve")), c.verification);
            EXPECT_EQ(EnAttente(), 1);

            // Still refused: the platform lists it, the import does not bring it back.
            Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 2, 0));
            fake.Script("LMVCheckInternetTCP", 1);
            fake.Script("LMVDeleteReservationEleve", 0);
            Repond(Texte({Ligne(primaire->ELEVE_ID, jour, repas.id, "1", 7001)}));
            TRepasEleves repasApres(kYear, false);
            echange->ImportOnlineReservations(primaire, jour, &repasApres);
            EXPECT_TRUE(Stored(false, primaire->ELEVE_ID, jour).isEmpty());
            EXPECT_EQ(EnAttente(), 1);

            if (c.annuleeParLaPlateforme)
                Repond(Texte({Ligne(primaire->ELEVE_ID, jour, repas.id, "0", 7001)}));
            else {
                // Taken at the re-send; the platform lists it no more.
                fake.Script("LMVDeleteReservationEleve", 1);
                Repond(QString());
            }
            echange->ImportOnlineReservations(primaire, jour, &repasApres);
            EXPECT_EQ(EnAttente(), 0);
            EXPECT_TRUE(Stored(false, primaire->ELEVE_ID, jour).isEmpty());
        }
    }
}

// A platform cancellation of a meal already eaten keeps it charged and
// traces the conflict, without the platform's key.
TEST_F(EchangeRepasLmv, CancelledAfterEatenKeepsTheMeal)
{
    GlobalParams.ModeDebug = true;
    TRepasElevesReduit repasEleve(kYear, primaire->ELEVE_ID, true, false);
    TRepasEleve *mange = Reserve(repasEleve, primaire->ELEVE_ID, true);
    TRepasEleves repasAnnee(kYear, false);
    ecole->ImporteReservationsRepasLmv(Texte({Ligne(primaire->ELEVE_ID, jour, repas.id, "0", 7001)}),
                                       primaire->ELEVE_ID, ecole->GetTypesRepas(), &repasAnnee);
    const QList<StoredMeal> lignes = Stored(false, primaire->ELEVE_ID, jour);
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].id, mange->Id);
    QFile trace(TraceLogPath());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString texte = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(texte.contains(
        QStringLiteral("annulation refusée d'un repas déjà pris (élève %1").arg(primaire->ELEVE_ID)))
        << texte.toStdString();
    EXPECT_FALSE(texte.contains(QString::fromLatin1(kCleLmv)));
}

// The balance goes as the platform reads it, with the member type of the
// pupil's level.
TEST_F(EchangeRepasLmv, BalanceTexts)
{
    struct Cas
    {
        double solde;
        const char *texte;
    };
    for (const Cas &c :
         {Cas{-3.5, "-3.5"}, Cas{12, "12"}, Cas{0, "0"}, Cas{1234.05, "1234.05"}, Cas{-0.1, "-0.1"}})
        EXPECT_EQ(TEchangeRepasLmv::TexteSoldeLmv(c.solde), QString::fromLatin1(c.texte)) << c.texte;

    // One meal of 3.50 and nothing paid.
    TRepasElevesReduit repasP(kYear, primaire->ELEVE_ID, true, false);
    Reserve(repasP, primaire->ELEVE_ID);
    auto echange = Echange(TPolitiqueLmv::CompteRepas);
    Appels();
    echange->SendMealBalance(primaire);
    echange->SendMealBalance(secondaire);
    const QList<FakeCall> appels = fake.TakeCalls();
    ASSERT_EQ(appels.size(), 2);
    EXPECT_EQ(appels[0].args,
              QStringList({QString::number(primaire->ELEVE_ID), QStringLiteral("15"), QStringLiteral("-3.5"),
                           QString::fromLatin1(kCleLmv), QString::fromLatin1(kUrlLmv)}));
    EXPECT_EQ(appels[1].args.mid(0, 3),
              QStringList({QString::number(secondaire->ELEVE_ID), QStringLiteral("4"), QStringLiteral("0")}));
}

// Without the library every window calls nothing, queues its sends and
// says why in the status bar.
TEST_F(EchangeRepasLmv, MissingLibraryQueuesAndSaysSo)
{
    QTemporaryDir vide;
    SetCommLibraryFolderForTests(vide.path());
    const QString manque = QStringLiteral("Échange avec Lumeval impossible : le fichier %1 est manquant. "
                                          "Les réservations seront envoyées plus tard.")
                               .arg(CommLibraryFileName());
    for (TPolitiqueLmv p : kPolitiques) {
        SCOPED_TRACE(NomPolitique(p));
        ecole->ElevesEchecRepasLmv->clear();
        TRepasElevesReduit repasEleve(kYear, primaire->ELEVE_ID, true, false);
        TRepasEleve *ligne = Reserve(repasEleve, primaire->ELEVE_ID);
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        auto echange = Echange(p);
        ASSERT_EQ(vues.Shown().size(), 1);
        EXPECT_EQ(vues.Shown()[0].text,
                  QStringLiteral("Le fichier %1 est manquant.").arg(CommLibraryFileName()));
        statuts.clear();
        TRepasEleves repasAnnee(kYear, false);
        echange->ImportOnlineReservations(primaire, jour, &repasAnnee);
        echange->SendReservation(ligne, &repasEleve);
        echange->DeleteOnlineReservation(*ligne);
        EXPECT_EQ(statuts, QStringList({manque, manque, manque}));
        EXPECT_EQ(Echec(ligne->Id), 1);
        EXPECT_EQ(File(), QStringList{QString::number(primaire->ELEVE_ID)});
        EXPECT_EQ(EnAttente(), 1);
        repasEleve.Delete(ligne);
        repasEleve.Save();
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("DELETE FROM REPAS_LMV_SUPPRESSION"));
        q.ExecSQL();
    }
    EXPECT_TRUE(fake.TakeCalls().isEmpty());
}

} // namespace

// The ordering terminal: one pupil within REPAS_LMV's scope, never a staff
// member's row, and no internet check of its own (the terminal's check runs
// beside the scans).
TEST_F(EchangeRepasLmv, TerminalGates)
{
    ASSERT_TRUE(primaire && secondaire);
    const QStringList tout = {QStringLiteral("IMPORT"), QStringLiteral("LMVSetReservationEleve"),
                              QStringLiteral("LMVDeleteReservationEleve"),
                              QStringLiteral("LMVPutSoldeRepas")};
    struct Cas
    {
        int mode;
        bool elevePrimaire;
        QStringList appels;
    };
    const Cas cas[] = {
        {0, true, {}}, {1, true, tout}, {1, false, {}}, {2, true, {}}, {2, false, tout}, {3, false, tout},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.mode << (c.elevePrimaire ? " primary" : " secondary"));
        GlobalParams.REPAS_LMV = c.mode;
        TEleve *eleve = c.elevePrimaire ? primaire : secondaire;
        TRepasElevesReduit repas(kYear, eleve->ELEVE_ID, true, false);
        TRepasEleve *ligne = Reserve(repas, eleve->ELEVE_ID);
        Appels();
        {
            auto echange = Echange(TPolitiqueLmv::BorneCommande);
            echange->ImportOnlineReservations(eleve, jour, &repas);
            echange->SendReservation(ligne, &repas);
            echange->DeleteOnlineReservation(*ligne);
            echange->SendMealBalance(eleve);
        }
        QStringList appels = Appels();
        appels.replaceInStrings(QRegularExpression(QStringLiteral("^LMVGetReservationEleveFromDateWithID$")),
                                QStringLiteral("IMPORT"));
        EXPECT_EQ(appels, c.appels);
        EXPECT_EQ(Echec(ligne->Id), 0);
    }

    // A staff member's reservation is never the platform's.
    GlobalParams.REPAS_LMV = 3;
    TRepasElevesReduit repas(kYear, primaire->ELEVE_ID, true, false);
    TRepasEleve *ligne = Reserve(repas, 0);
    ligne->PERSONNEL_ID = 1;
    Appels();
    auto echange = Echange(TPolitiqueLmv::BorneCommande);
    echange->SendReservation(ligne, &repas);
    echange->DeleteOnlineReservation(*ligne);
    EXPECT_TRUE(Appels().isEmpty());
    EXPECT_EQ(EnAttente(), 0);
}

// A row goes with its supplements: its own type, then each filled slot in
// slot order, all on the row's day; deleted alike, each outcome told.
TEST_F(EchangeRepasLmv, TerminalRowGoesWithItsSupplements)
{
    struct Cas
    {
        const char *nom;
        std::array<int, kSupplementsRepas> slots;
        QList<int> types;
        TPolitiqueLmv politique = TPolitiqueLmv::BorneCommande;
    };
    const int s = sandwich.id, c = crudites.id, z = sauce.id;
    const Cas cas[] = {
        {"no supplement", {}, {s}},
        {"two supplements", {c, z}, {s, c, z}},
        {"only the fifth slot", {0, 0, 0, 0, z}, {s, z}},
        {"the pupil account tells the row's own type only", {c, z}, {s}, TPolitiqueLmv::CompteRepas},
    };
    const QString date = QString::number(jour.Value(), 'g', 17);
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        TRepasElevesReduit repas(kYear, primaire->ELEVE_ID, true, false);
        TRepasEleve *ligne = Reserve(repas, primaire->ELEVE_ID);
        ligne->REPAS_TYPE_ID = s;
        ligne->TYPE_SUPPLEMENT = k.slots;
        repas.Save();
        auto echange = Echange(k.politique);
        fake.Script("LMVCheckInternetTCP", 1);
        Appels();
        statuts.clear();
        echange->SendReservation(ligne, &repas);
        echange->DeleteOnlineReservation(*ligne);
        QList<FakeCall> appels = fake.TakeCalls();
        appels.removeIf([](const FakeCall &f) { return f.call == QLatin1String("LMVCheckInternetTCP"); });
        ASSERT_EQ(appels.size(), 2 * k.types.size());
        for (int i = 0; i < appels.size(); ++i) {
            const bool envoi = i < k.types.size();
            EXPECT_EQ(appels[i].call, envoi ? QStringLiteral("LMVSetReservationEleve")
                                            : QStringLiteral("LMVDeleteReservationEleve"));
            EXPECT_EQ(appels[i].args.value(0), QString::number(primaire->ELEVE_ID));
            EXPECT_EQ(appels[i].args.value(1), QString::number(k.types[i % k.types.size()]));
            EXPECT_EQ(appels[i].args.value(2), date);
        }
        // Only the terminal tells each outcome (to its action log).
        const qsizetype dits = k.politique == TPolitiqueLmv::BorneCommande ? k.types.size() : 0;
        EXPECT_EQ(statuts.filter(QStringLiteral("Réservation envoyée à Lumeval")).size(), dits);
        EXPECT_EQ(statuts.filter(QStringLiteral("Suppression envoyée à Lumeval")).size(), dits);
        EXPECT_EQ(statuts.filter(QStringLiteral("\"Sandwich\" pour le 20/01/2025")).size(), dits ? 2 : 0)
            << statuts.join(u'|').toStdString();
        EXPECT_EQ(Echec(ligne->Id), 0);
        EXPECT_EQ(EnAttente(), 0);
        repas.Delete(ligne);
        repas.Save();
    }
}

// The terminal's check says offline: nothing waits on the network for a
// minute, the row is flagged and its deletion kept per type; after the
// minute, or when the check says online again, the calls are made.
TEST_F(EchangeRepasLmv, TerminalGoesByTheCheckItIsGiven)
{
    TRepasElevesReduit repas(kYear, primaire->ELEVE_ID, true, false);
    TRepasEleve *ligne = Reserve(repas, primaire->ELEVE_ID);
    ligne->REPAS_TYPE_ID = sandwich.id;
    ligne->TYPE_SUPPLEMENT[0] = crudites.id;
    repas.Save();
    auto echange = Echange(TPolitiqueLmv::BorneCommande);
    Appels();
    echange->FixeVerdictInternet(false);
    echange->SendReservation(ligne, &repas);
    echange->DeleteOnlineReservation(*ligne);
    EXPECT_TRUE(Appels().isEmpty());
    EXPECT_EQ(Echec(ligne->Id), 1);
    EXPECT_EQ(File(), QStringList{QString::number(primaire->ELEVE_ID)});
    EXPECT_EQ(EnAttente(), 2); // the sandwich and its supplement
    EXPECT_EQ(statuts.filter(QStringLiteral("Lumeval injoignable, réservation mise en attente")).size(), 2);

    // Within the minute the verdict holds; online again, the row goes whole.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 30));
    echange->SendReservation(ligne, &repas);
    EXPECT_TRUE(Appels().isEmpty());
    echange->FixeVerdictInternet(true);
    echange->SendReservation(ligne, &repas);
    EXPECT_EQ(Appels(), (QStringList{QStringLiteral("LMVSetReservationEleve"),
                                     QStringLiteral("LMVSetReservationEleve")}));
    EXPECT_EQ(Echec(ligne->Id), 0);

    // An offline verdict older than the minute is tried past.
    echange->FixeVerdictInternet(false);
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 1, 31));
    echange->SendReservation(ligne, &repas);
    EXPECT_EQ(Appels().size(), 2);
    EXPECT_EQ(Echec(ligne->Id), 0);
    // The kept deletions go with the queue.
    echange->ResendQueuedReservations();
    EXPECT_EQ(Appels(), (QStringList{QStringLiteral("LMVDeleteReservationEleve"),
                                     QStringLiteral("LMVDeleteReservationEleve")}));
    EXPECT_EQ(EnAttente(), 0);
}
