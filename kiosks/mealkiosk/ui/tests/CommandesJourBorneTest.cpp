// The meal kiosk's kitchen pages on the small demo school: the day's orders
// on "Detail commande" with their filters and print, the restaurant and
// service pages, the day buttons, the refused offline pages, each document's
// pages, the orders overview's kitchen documents through the filled hook,
// and the refresh receiving the tablets from the FTP peer.

#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "core/base/tests/TestCases.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/EchangeRepasTelephone.h"
#include "kiosks/devicesync/ui/Frm_SynchronisationTablette3.h"
#include "kiosks/mealkiosk/CommandesJour.h"
#include "kiosks/mealkiosk/ui/BorneCuisine.h"
#include "kiosks/mealkiosk/ui/DocumentsCommandeJour.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/report/ReportEngine.h"
#include "shell/ButtonEx.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPdfWriter>
#include <QProcess>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

namespace {

// Listed as the first base of CuisineBorne, so the kiosk tables are registered before the
// constructor of RepasAnneeDb runs.
struct CuisineKiosquesDabord
{
    CuisineKiosquesDabord() { RegisterKiosksSchema(); }
};

// What the report handlers were given: each document's title and texts.
struct CuisineDocuments
{
    // Takes over the global preview and print handlers for as long as the object lives. Create it
    // before the action that should produce a document, and keep it in scope until the last one.
    CuisineDocuments()
    {
        // Shared by both handlers, which each hold a copy. The texts of all the pages are joined,
        // so a test can search a document without knowing on which page a word falls.
        auto garde = [this](TReportDocument &document) {
            titres << document.JobTitle();
            QStringList t;
            for (const TReportPage &page : document.Pages())
                t << page.Texts();
            textes << t.join(QLatin1Char('\n'));
            return true;
        };
        SetReportPreviewHandler([this, garde](TReportDocument &d) {
            ++apercus;
            return garde(d);
        });
        SetReportPrintHandler([this, garde](TReportDocument &d) {
            // Counted before the file name is built, so the first print goes to impression1.pdf.
            ++impressions;
            // Printed as the default printer would, into a PDF.
            QPdfWriter pdf(dossier.filePath(QStringLiteral("impression%1.pdf").arg(impressions)));
            EXPECT_TRUE(d.PrintTo(pdf));
            return garde(d);
        });
    }
    // The handlers hold a pointer to this object and would dangle after it. The printer hook, set
    // by the CuisineBorne constructor, is cleared here too.
    ~CuisineDocuments()
    {
        SetReportPreviewHandler(nullptr);
        SetReportPrintHandler(nullptr);
        SetImprimanteInstallee(nullptr);
    }
    // Both lists get one entry for each document, previewed or printed, so the same index
    // describes the same document in each. Their size equals the preview count only as long as
    // nothing was printed.
    QStringList titres, textes;
    int apercus = 0;
    int impressions = 0;
    QTemporaryDir dossier;
};

class CuisineBorne : private CuisineKiosquesDabord, public RepasAnneeDb
{
protected:
    // The parameters are global and would carry over from one test to the next in the same
    // process, so they are set again for each test, before the school year is loaded.
    CuisineBorne()
    {
        GlobalParams.CODE_REPAS = false;
        GlobalParams.REPAS_LMV = 0;
        GlobalParams.REPA_FTP = false;
        GlobalParams.TABL_RESER = 0;
        GlobalParams.REPA_MERCR = false;
        ecole = LoadYear();
        // Keeps the first three pupils who have a class, have not left and are not the boarder.
        // Fewer may be found, so a test that indexes up to 2 relies on there being three.
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && e->Classe && id != school.boarderId)
                eleves << e;
            if (eleves.size() == 3)
                break;
        }
        // The hook reads the member at each call, so a test that changes imprimante changes the
        // answer at once, even with the window already open.
        SetImprimanteInstallee([this] { return imprimante; });
    }

    // Rewrites the whole file: the three fixed lines, then the extra ones, which must carry their
    // own line ends, as in "AffichageRestaurant=1\r\n". Call it before Ouvre, since the window is
    // given the directory when it is created.
    void Reglages(const QString &lignes)
    {
        QFile f(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            (QStringLiteral("Mode=0\r\nTypeRepas=%1\r\nLibelleRepas=Repas chaud\r\n").arg(repas.id) + lignes)
                .toLatin1());
    }

    std::unique_ptr<TFrmBorneRepas> Ouvre(bool offline = false)
    {
        auto w = std::make_unique<TFrmBorneRepas>(dir.path());
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(w->StartKiosk(offline)) << w->StartMessage().toStdString();
        return w;
    }

    // The first argument is an index into eleves, not a pupil's id. The meal goes straight to the
    // database, so a window already open shows it only after reading the day again.
    void Reserve(int eleve, int typeId, TDateTime jour, QList<int> supplements = {}) const
    {
        TRepasEleves l(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleves[eleve]->ELEVE_ID;
        r->REPAS_TYPE_ID = typeId;
        r->DATE_REPAS = jour;
        r->FLG_RESERVATION = true;
        r->ANNEE_SCOLAIRE = kYear;
        // A date counts in days, so 0.01 is 14 minutes 24 seconds. On the day before the meal,
        // pupil 0 reserves at 00:14:24, pupil 1 at 00:28:48 and pupil 2 at 00:43:12, which gives
        // the order by reservation time a known result.
        r->DATE_RESERVATION = jour - 1.0 + 0.01 * (eleve + 1);
        for (int i = 0; i < supplements.size(); ++i)
            r->TYPE_SUPPLEMENT[size_t(i)] = supplements[i];
        l.Add(r);
        EXPECT_TRUE(l.Save());
    }

    static QStringList Etiquettes(TFrmBorneRepas &w)
    {
        QStringList l;
        for (QLabel *e : w.OrderLabels())
            l << e->text();
        return l;
    }

    // A file that does not exist yet gives an empty list. Empty parts are skipped, so the line end
    // after the last row adds nothing: the header and one print make 2.
    QStringList LignesImpression() const
    {
        QFile f(dir.path() + QStringLiteral("/LogImpression.csv"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // The pages take this date as the current day: reservations made for it appear under "Commande
    // du jour".
    const TDateTime mercredi = Day(2025, 1, 15);
    std::unique_ptr<TEcole> ecole;
    // These pointers come from ecole and must not be used once that school is gone. The window
    // works on a school of its own, so changes made here reach it only through the database.
    QList<TEleve *> eleves;
    QTemporaryDir dir;
    bool imprimante = true;
};

// Without services nor restaurant page, "Commande" leads straight to the
// day's list; the filters rebuild it and are kept in the settings file;
// "Imprimer" prints on the printer, or says there is none, and logs the
// press either way; a NumeroDoc outside 0 to 10 prints nothing and says
// which setting to correct.
TEST_F(CuisineBorne, DetailCommandeListsFiltersAndPrintsTheDay)
{
    // Fatal, because the reservations below index all three pupils.
    ASSERT_EQ(eleves.size(), 3);
    Reserve(0, repas.id, mercredi);
    Reserve(1, repas.id, mercredi);
    Reserve(2, sandwich.id, mercredi, {crudites.id});
    Reglages(QString());
    CuisineDocuments docs;
    auto w = Ouvre();
    w->btnCommandeDuJourClick();
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Detail commande"));
    // Every step went through (the duplicates' removal included): nothing to tell.
    EXPECT_FALSE(w->lblMessage->isVisible()) << w->lblMessage->text().toStdString();
    EXPECT_TRUE(w->lblCommandeDuJour->text().startsWith(QStringLiteral("Commande du jour : ")));
    QStringList attendu{QStringLiteral("2x Repas chaud"), QStringLiteral("1x Sandwich Crudités")};
    EXPECT_EQ(Etiquettes(*w), attendu);
    // Behind the labels, the tree has one top item for each distinct meal with its supplements:
    // three reservations give two items, and the first holds the two hot meals as children.
    EXPECT_EQ(w->tvCommande->topLevelItemCount(), 2);
    EXPECT_EQ(w->tvCommande->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w->tvCommande->topLevelItem(1)->text(2), QString::number(crudites.id));
    EXPECT_TRUE(w->btnAfficherTout->Down());
    EXPECT_TRUE(w->btnImprimer->isEnabled());
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmBorneRepas_DetailCommande.png")));

    QTest::mouseClick(w->btnAfficherSandwich, Qt::LeftButton);
    EXPECT_EQ(Etiquettes(*w), QStringList{QStringLiteral("1x Sandwich Crudités")});
    EXPECT_TRUE(w->btnAfficherSandwich->Down());
    EXPECT_FALSE(w->btnAfficherTout->Down());
    QTest::mouseClick(w->btnAfficherRepas, Qt::LeftButton);
    EXPECT_EQ(Etiquettes(*w), QStringList{QStringLiteral("2x Repas chaud")});
    // Read from disk while the window is still open: the filter is written when its button is
    // pressed, not when the kiosk closes. The hot meal filter is stored as 2.
    QFile ini(dir.path() + QStringLiteral("/ParametreRepas.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(ini.readAll()).contains(QStringLiteral("AffichageRepas=2")));
    QTest::mouseClick(w->btnAfficherTout, Qt::LeftButton);
    EXPECT_EQ(Etiquettes(*w), attendu);

    // Printed directly, the print logged.
    QTest::mouseClick(w->btnImprimer, Qt::LeftButton);
    // Fatal, because the first document's texts are indexed just below.
    ASSERT_EQ(docs.impressions, 1);
    EXPECT_EQ(docs.apercus, 0);
    EXPECT_TRUE(docs.textes[0].contains(QStringLiteral("Repas chaud")));
    EXPECT_TRUE(docs.textes[0].contains(QStringLiteral("2x")));
    EXPECT_GT(QFileInfo(docs.dossier.filePath(QStringLiteral("impression1.pdf"))).size(), 0);
    EXPECT_EQ(LignesImpression().size(), 2); // header and the line
    EXPECT_FALSE(w->lblMessage->isVisible());

    // No printer: said, nothing printed, the list stays, the press logged.
    imprimante = false;
    QTest::mouseClick(w->btnImprimer, Qt::LeftButton);
    EXPECT_EQ(docs.impressions, 1);
    EXPECT_EQ(w->lblMessage->text(), kAucuneImprimante);
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Detail commande"));
    EXPECT_EQ(LignesImpression().size(), 3);

    // A document number the kiosk does not have.
    imprimante = true;
    // Changed in memory only; the print button reads the current settings at each press, so no
    // restart is needed. 12 lies above the highest number, 10.
    w->Controleur().Ini().Settings.NumeroDoc = 12;
    QTest::mouseClick(w->btnImprimer, Qt::LeftButton);
    EXPECT_EQ(docs.impressions, 1);
    EXPECT_EQ(w->lblMessage->text(), MessageNumeroDocInvalide(12));

    // An empty day: the single label, nothing to print.
    {
        // Emptied behind the window's back: the old list stays on the page until "Actualiser"
        // reads the day again.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        q.ExecSQL();
    }
    QTest::mouseClick(w->btnActualiser, Qt::LeftButton);
    EXPECT_EQ(Etiquettes(*w), QStringList{kAucuneCommande});
    EXPECT_FALSE(w->btnImprimer->isEnabled());
}

// With services and the restaurant page: a button per restaurant and "Tous
// les restaurants", then the services in text order with the staff's and
// the unassigned classes'; the chosen service's orders; the day buttons
// lead on with the day chosen.
TEST_F(CuisineBorne, RestaurantServiceAndDayPages)
{
    {
        // Saved before the window opens, because the kiosk finds its restaurants in the database.
        // "Cantine" comes first on purpose of the check below: the buttons keep this order, not
        // the alphabetical one.
        TAllRestaurant restos;
        for (const char *nom : {"Cantine", "Cafétéria"}) {
            auto *r = new TRestaurant;
            r->LIBELLE = QString::fromUtf8(nom);
            restos.AddRestaurant(r);
        }
        ASSERT_TRUE(restos.Save());
    }
    TClasse *c10 = eleves[0]->Classe;
    c10->SetNumeroServiceRepas(10);
    TClasse *c2 = nullptr;
    // The test needs two different classes among the three pupils. The first pupil's class gets
    // service 10; of the classes that differ from it, the last one found gets service 2. If all
    // three shared a class, c2 would stay null and the test would stop.
    for (TEleve *e : std::as_const(eleves))
        if (e->Classe != c10)
            c2 = e->Classe;
    ASSERT_NE(c2, nullptr);
    c2->SetNumeroServiceRepas(2);
    // The service numbers must be stored before Ouvre, as the window does not see the fixture's
    // objects.
    ASSERT_TRUE(ecole->SaveSousClasses());
    for (int i = 0; i < 3; ++i)
        Reserve(i, repas.id, mercredi);
    // The only order for Thursday, by a pupil of service 10; the end of the test counts on it.
    Reserve(0, repas.id, Day(2025, 1, 16));
    Reglages(QStringLiteral("AffichageRestaurant=1\r\n"));
    auto w = Ouvre();
    ASSERT_GT(w->Controleur().ServiceCount(), 0);

    w->btnCommandeDuJourClick();
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Restaurants"));
    QStringList captions;
    for (TButtonEx *b : w->RestaurantButtons())
        captions << b->Caption();
    EXPECT_EQ(captions, QStringList({QStringLiteral("Cantine"), QStringLiteral("Cafétéria"),
                                     QStringLiteral("Tous les restaurants")}));
    EXPECT_EQ(w->RestaurantButtons()[1]->geometry(), QRect(170, 100, 100, 100));
    QTest::mouseClick(w->RestaurantButtons()[1], Qt::LeftButton);
    // The button's Tag carries the restaurant's id into the settings. "Tous les restaurants"
    // carries 0, as the last part of the test shows.
    EXPECT_EQ(w->Controleur().Settings().BorneID, w->RestaurantButtons()[1]->Tag);

    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Service"));
    captions.clear();
    QList<int> tags;
    for (TButtonEx *b : w->ServiceButtons()) {
        captions << b->Caption();
        tags << b->Tag;
    }
    // The captions are compared as text, so "10e" comes before "2e": the character 1 sorts before
    // 2.
    EXPECT_EQ(captions.mid(0, 4), QStringList({QStringLiteral("10e Service"), QStringLiteral("2e Service"),
                                               QStringLiteral("Service du personnel N°1"),
                                               QStringLiteral("Service du personnel N°2")}));
    // A class service uses its own number as tag. Values from 8000 are set apart for the special
    // buttons: 8000 and 8002 for the staff, 8001 for classes without a service. A real service
    // number must stay clear of them.
    EXPECT_EQ(tags.mid(0, 4), QList<int>({10, 2, 8000, 8002}));
    // The demo school's other classes have no service: their own button last.
    EXPECT_EQ(captions.value(4), QStringLiteral("Service non attribué"));
    EXPECT_EQ(tags.value(4), 8001);
    // -1 means that no service has been chosen yet; showing the page does not choose one.
    EXPECT_EQ(w->GetSelectedService(), -1);
    // A kiosk limited to some services offers only those, and the staff's.
    w->Controleur().Ini().Settings.LimitationService = QStringList{QStringLiteral("2")};
    w->ShowServicePage();
    captions.clear();
    for (TButtonEx *b : w->ServiceButtons())
        captions << b->Caption();
    EXPECT_EQ(captions.mid(0, 3),
              QStringList({QStringLiteral("2e Service"), QStringLiteral("Service du personnel N°1"),
                           QStringLiteral("Service du personnel N°2")}));
    // The buttons must be rebuilt after the limit is lifted. With it, index 1 was the first staff
    // service; without it, index 1 is "2e Service" again, the one pressed next.
    w->Controleur().Ini().Settings.LimitationService.clear();
    w->ShowServicePage();
    QTest::mouseClick(w->ServiceButtons()[1], Qt::LeftButton);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Detail commande"));
    EXPECT_EQ(w->GetSelectedService(), 2);
    // The expected number depends on how the demo school spreads its pupils. The first pupil is in
    // the other class, so this gives 1 or 2.
    int service2 = 0;
    for (TEleve *e : std::as_const(eleves))
        service2 += e->Classe == c2 ? 1 : 0;
    EXPECT_EQ(Etiquettes(*w), QStringList{QStringLiteral("%1x Repas chaud").arg(service2)});

    // The day buttons: today, then Thursday 16 (Wednesdays closed).
    QTest::mouseClick(w->btnDateDuJour, Qt::LeftButton);
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Select Jour"));
    EXPECT_EQ(w->btnCommande[0]->Caption(), QStringLiteral("Commande du jour"));
    EXPECT_EQ(w->btnCommande[1]->Caption(), QStringLiteral("Commande du jeudi 16 janvier 2025"));
    // Choosing a day starts the path again from the restaurants, so a restaurant and a service
    // have to be chosen once more before any order is listed.
    QTest::mouseClick(w->btnCommande[1], Qt::LeftButton);
    EXPECT_EQ(w->btnDateDuJour->Caption(), QStringLiteral("Commande du jeudi 16 janvier 2025"));
    ASSERT_EQ(w->CurrentPageCaption(), QStringLiteral("Restaurants"));
    QTest::mouseClick(w->RestaurantButtons().last(), Qt::LeftButton);
    EXPECT_EQ(w->Controleur().Settings().BorneID, 0);
    // Index 0 is "10e Service", the class of the one pupil with an order for Thursday, hence a
    // single meal where Wednesday had three over both services.
    QTest::mouseClick(w->ServiceButtons()[0], Qt::LeftButton);
    EXPECT_EQ(Etiquettes(*w), QStringList{QStringLiteral("1x Repas chaud")});
}

// Offline the kitchen's pages answer the offline sentence and change nothing.
TEST_F(CuisineBorne, OfflinePagesAreRefused)
{
    Reglages(QString());
    // The first window is destroyed here, before the offline one is created on the same directory.
    Ouvre().reset(); // the online start leaves the cache files
    auto w = Ouvre(true);
    ASSERT_TRUE(w->Controleur().Offline());
    const QString avant = w->CurrentPageCaption();
    // The handlers and page methods are called directly, so the refusal is tested in each of them
    // and does not depend on a button being enabled or visible.
    const std::function<void()> actions[] = {[&] { w->btnCommandeDuJourClick(); },
                                             [&] { w->ShowRestaurantPage(); }, [&] { w->ShowServicePage(); },
                                             [&] { w->btnActualiserClick(); }};
    for (const auto &a : actions) {
        // The message is cleared before each action. Otherwise the sentence left by the previous
        // one would satisfy the check even if this action said nothing.
        w->MessageShown(QString());
        a();
        EXPECT_EQ(w->lblMessage->text(),
                  QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
        EXPECT_EQ(w->CurrentPageCaption(), avant);
    }
    EXPECT_TRUE(w->RestaurantButtons().isEmpty());
    EXPECT_TRUE(w->ServiceButtons().isEmpty());
}

// Each document's pages for a fixture day: groups, codes, a row a meal,
// persons under groups, by class, by reservation time.
TEST_F(CuisineBorne, EachDocumentsPages)
{
    Reserve(0, repas.id, mercredi);
    Reserve(1, repas.id, mercredi);
    Reserve(2, sandwich.id, mercredi, {crudites.id});
    GlobalParams.NOM_OFFIC = QStringLiteral("Athénée de Valdurix");
    CuisineDocuments docs;
    // No window is involved: the day's orders are built straight from the fixture's school.
    TCommandesJour jour(*ecole);
    struct Cas
    {
        int numero;
        QString titre;
        QStringList contient;
    };
    const QString n0 = eleves[0]->GetNomPrenom(), n1 = eleves[1]->GetNomPrenom(),
                  n2 = eleves[2]->GetNomPrenom();
    const QString classe0 = eleves[0]->Classe->GetLibelle();
    const Cas cas[] = {
        {1, "Commande du jour", {"Athénée de Valdurix", "2x", "Repas chaud", "Sandwich Crudités"}},
        {2, "Commande du jour", {"Suppléments", "Repas chaud"}},
        {3, "Commande du jour", {n0, n1, n2, "Sandwich Crudités"}},
        {5, "Commande du jour", {"2x Repas chaud", n0, n1, classe0}},
        {6, "Commande du jour", {"Servi", n2}},
        {9, "Commande du jour", {classe0, "Repas chaud", n0}},
        {10, "Commande du jour", {"Réservé le", n0, n1, n2}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.numero);
        // The tree is built anew for each document, after its number is set. The default date
        // stands for the current day, since the meals found are those reserved for Wednesday 15
        // January.
        jour.NumeroDoc = c.numero;
        jour.BuildDayOrderTree(0, TDateTime());
        QString message;
        EXPECT_TRUE(PrintDayOrders(jour, true, &message)) << message.toStdString();
        // Checked before the last text is read: one preview must have arrived for this number, or
        // the text would be that of the previous case.
        ASSERT_EQ(docs.textes.size(), docs.apercus);
        const QString t = docs.textes.last();
        for (const QString &attendu : c.contient)
            EXPECT_TRUE(t.contains(attendu)) << attendu.toStdString() << " in " << t.toStdString();
    }
    // By reservation time: earliest first.
    const QString parHeure = docs.textes.last();
    EXPECT_LT(parHeure.indexOf(n0), parHeure.indexOf(n1));
    EXPECT_LT(parHeure.indexOf(n1), parHeure.indexOf(n2));

    // Out of range: nothing printed, the setting named.
    for (int numero : {-1, 11}) {
        jour.NumeroDoc = numero;
        QString message;
        EXPECT_FALSE(PrintDayOrders(jour, true, &message));
        EXPECT_EQ(message, MessageNumeroDocInvalide(numero));
    }
    // Still the seven previews of the table: the two refused numbers reached no handler.
    EXPECT_EQ(docs.apercus, 7);
}

// The orders overview's kitchen documents go through the kiosk's routines
// once the hook is filled: no more "available with the kiosk module".
TEST_F(CuisineBorne, OrdersOverviewKitchenDocumentsThroughTheHook)
{
    Reserve(0, repas.id, mercredi);
    Reserve(1, sandwich.id, mercredi, {crudites.id});
    CuisineDocuments docs;
    // The hook is global and may have been filled earlier in the process, so it is emptied to
    // obtain the answer given without the kiosk's routines.
    SetFabriqueBorneCuisine(nullptr);
    EXPECT_EQ(ImprimeDocumentCuisine(*ecole, 2, mercredi, {}), kDocumentBornesIndisponible);
    // The hook keeps a pointer to this fixture, which is why the test empties it again at its end.
    InstallBorneCuisine([this] { return ecole.get(); });
    // Answers stand ready in case a message box opens, so the test can't hang on one. The check
    // near the end shows that none was needed.
    ScriptedMessageResponder boites({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
    for (int index : {2, 3, 4, 9, 10}) {
        SCOPED_TRACE(index);
        const int avant = docs.apercus;
        // An empty string means success; a refusal would return its sentence.
        EXPECT_EQ(ImprimeDocumentCuisine(*ecole, index, mercredi, {}), QString());
        EXPECT_EQ(docs.apercus, avant + 1);
        EXPECT_TRUE(docs.textes.last().contains(QStringLiteral("Repas chaud")));
    }
    // The sandwich list numbers the day's sandwiches and previews them.
    const int avant = docs.apercus;
    EXPECT_EQ(ImprimeDocumentCuisine(*ecole, 5, mercredi, {}), QString());
    EXPECT_EQ(docs.apercus, avant + 1);
    EXPECT_TRUE(boites.Shown().isEmpty());
    SetFabriqueBorneCuisine(nullptr);
}

// "Actualiser" with the tablets taking reservations: the hidden tablet
// window receives the FTP peer's file, the buttons say to wait and get
// their captions back.
class CuisineTablettes : public CuisineBorne
{
protected:
    // One peer serves the whole suite. The keys come first because the peer is built from them,
    // and the process id in its name keeps two test runs at the same time apart.
    static void SetUpTestSuite()
    {
        pki = new mailpeers::MailPki;
        peer = new mailpeers::FtpsPeer(pki->Cert("server"), pki->Key("server"),
                                       QStringLiteral("quiocuisine") + QString::number(::getpid()));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }
    // Skips when the peer can't run here. Otherwise it points the connection settings at the local
    // peer and replaces the reception hook, keeping the former one for TearDown.
    void SetUp() override
    {
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // The peer's certificate is signed by the test's own authority, which the client has to
        // know to accept it. This is stored in the application settings, so TearDown removes the
        // group.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE IMPLANTATION SET FLG_RESERV_TABLETTE = 1"));
        q.ExecSQL();
        const QString hote = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        GlobalParams.SCAN_FTP_A = GlobalParams.TABL_FTP_A = hote;
        GlobalParams.SCAN_FTP_U = GlobalParams.TABL_FTP_U = peer->Account();
        GlobalParams.SCAN_FTP_P = GlobalParams.TABL_FTP_P = QLatin1String(mailpeers::FtpsPeer::kPassword);
        avant = ReceptionTablettesRepas();
        // The form is created for one reception and never shown. It works in the fixture's
        // temporary directory, and the hook holds a pointer to the fixture, so it must not outlive
        // the test.
        SetReceptionTablettesRepas([this](TEcole *e, bool messages) {
            TFrmSynchronisationTablette3 reception;
            reception.Init(e, 0, tablettes.path());
            reception.ReceiveAndValidate(messages);
            return true;
        });
    }
    void TearDown() override
    {
        SetReceptionTablettesRepas(avant);
        QSettings().remove(QStringLiteral("Deploiement"));
    }
    // Places a file under the peer's home as a tablet would have uploaded it, creating the folders
    // on the way.
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        const QString chemin = QDir(peer->Home()).filePath(relatif);
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        f.close();
        // The files were created by the user running the tests. The peer's account must own them,
        // and their folders, to read the file and delete it after the transfer.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }

    static mailpeers::MailPki *pki;
    static mailpeers::FtpsPeer *peer;
    TReceptionTablettesRepas avant;
    QTemporaryDir tablettes;
};
mailpeers::MailPki *CuisineTablettes::pki = nullptr;
mailpeers::FtpsPeer *CuisineTablettes::peer = nullptr;

TEST_F(CuisineTablettes, RefreshReceivesTheTablets)
{
    Reglages(QString());
    auto w = Ouvre();
    GlobalParams.TABL_RESER = 1;
    TEleve *b = PupilOfClass(*w->Controleur().Ecole(), 'P');
    ASSERT_NE(b, nullptr);
    const QString fichier = b->GetEtude().CODE_IMPLANTATION + QStringLiteral("/UploadRepas/Repas_1.txt");
    // One line is one reservation: meal type, date as year, month and day, the pupil's number,
    // then a mark. 20250115 is the same day as mercredi, where the stored reservation is looked
    // for.
    Depose(fichier, (QString::number(repas.id) + ";20250115;" + b->GetMatricule() + ";x;\r\n").toLatin1());
    QStringList captions;
    w->btnCommandeDuJourClick();
    EXPECT_EQ(Stored(false, b->ELEVE_ID, mercredi).size(), 1);
    // The file is gone from the peer once received, so a later refresh does not take the same
    // reservations again.
    EXPECT_FALSE(QFile::exists(QDir(peer->Home()).filePath(fichier)));
    EXPECT_EQ(w->btnCommandeDuJour->Caption(), QStringLiteral("Commande"));
    EXPECT_EQ(w->btnActualiser->Caption(), QStringLiteral("Actualiser"));

    // A reception that fails: its message, the captions back.
    SetReceptionTablettesRepas([&captions, &w](TEcole *, bool) -> bool {
        captions << w->btnActualiser->Caption();
        throw Exception(QStringLiteral("serveur injoignable"));
    });
    QTest::mouseClick(w->btnActualiser, Qt::LeftButton);
    // A single entry also shows that one press starts one reception.
    EXPECT_EQ(captions, QStringList{QStringLiteral("Veuillez patienter...")});
    EXPECT_EQ(w->btnActualiser->Caption(), QStringLiteral("Actualiser"));
    EXPECT_EQ(w->btnCommandeDuJour->Caption(), QStringLiteral("Commande"));
    // The exception does not leave the click: the window turns it into a message with its text
    // after the colon and stays on the list.
    EXPECT_EQ(
        w->lblMessage->text(),
        QStringLiteral("Les réservations des tablettes n'ont pas pu être reçues : serveur injoignable"));
    EXPECT_EQ(w->CurrentPageCaption(), QStringLiteral("Detail commande"));
}

} // namespace
