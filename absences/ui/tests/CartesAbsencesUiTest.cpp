// The absence cards, sheets and recapitulation through the report engine:
// the bands and values walked, the pages, the cards' log after printing,
// and a picture of a card's preview.
#include "absences/DonneesCartesAbsences.h"
#include "absences/tests/AbsencesFixture.h"
#include "absences/ui/CartesAbsences.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/TRapport.h"
#include "model/school/Classe_Implantation.h"
#include "model/student/Class_CarteAbsence.h"
#include "platform/report/ui/Frm_ReportPreview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>

namespace {

// The tests drive the absence cards, sheets and recapitulation from one small set of marks and
// check three things: the bands and values the report engine walks, the texts on the pages, and
// what the user is asked. The constructor loads the year, picks one pupil and stores two days of
// absence and one late arrival. Tests then either build a report and prepare it, or call a Print
// function with a preview handler and scripted answers in place of the windows. Expected texts are
// literals, so they depend on those marks and on a clock reading 15 January 2025 10:00.
class CartesUi : public AbsencesDb
{
protected:
    CartesUi()
    {
        // The year comes before the settings below, because loading it reads the settings again
        // and would replace values set earlier.
        ecole = LoadYear();
        eleve = ecole->GetEleveById(school.studentIds.at(3));
        contexte.Ecole = ecole.get();
        SetParam("MAXDEMIJOU", QStringLiteral("99"));
        GlobalParams.NOM_OFFIC = QStringLiteral("Athénée royal de Valdurix");
        GlobalParams.LOCA_ECOLE = QStringLiteral("Valdurix");
        QImage logo(120, 90, QImage::Format_RGB32);
        logo.fill(QColor(30, 90, 160));
        GlobalParams.Logo = logo;
        eleve->PRENOM = QStringLiteral("Alain");
        tInfoEleve info = eleve->GetInfo();
        info.SetSexeType(QStringLiteral("M"));
        eleve->SetInfo(info);
        eleve->NAISSANCE_DATE = TDateTime::EncodeDate(2010, 3, 1);
        Execute(QStringLiteral("UPDATE INFO_ELEVE SET COURRIER_RESPONSABLE = '0' WHERE ELEVE_ID = :iEleve"));
        // Monday 1 and 3 unjustified, Thursday the whole day, Friday late.
        AddPeriods(eleve->ELEVE_ID, Jan(6), {1, 3}, kAbsent);
        AddPeriods(eleve->ELEVE_ID, Jan(9), {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent);
        AddPeriods(eleve->ELEVE_ID, Jan(10), {2}, kRetard);
    }
    // The handlers installed by the tests capture local variables by reference, so none may stay
    // installed once a test has ended.
    ~CartesUi() override { SetReportPreviewHandler(nullptr); }

    static TDateTime Jan(int jour) { return Day(2025, 1, jour); }

    // The parameter iEleve is bound unconditionally, so the statement passed in has to contain
    // :iEleve. The pupil must already be loaded.
    void Execute(const QString &sql) const
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
        q.ExecSQL();
    }

    // Counts the pupil's log entries for one exact document name. The name holds the dates
    // 06/01/2025 and 10/01/2025, so a card printed for another period is not counted.
    int Logged() const
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = :iEleve AND "
                                   "TYPE_COMMUNIC = 1 AND NOM_DOCUMENT = :sNom"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
        q.ParamByName(QStringLiteral("sNom"))
            .SetAsString(QStringLiteral("Carte d'absence du 06/01/2025 au 10/01/2025"));
        q.Open();
        // COUNT(*) returns one row even when nothing matches, so the field can be read without
        // testing for an empty result.
        return q.Fields(0).AsInteger();
    }

    // Builds the letters for 6 to 10 January with default texts. The result depends on the
    // settings at the time of the call, so a test that changes a setting has to call this again.
    TCartesAbsences Cartes(bool retards)
    {
        const TCarteAbsence textes;
        return ConstruitCartesAbsence(contexte, {eleve}, retards, Jan(6), Jan(10), textes);
    }

    // eleve and contexte.Ecole are plain pointers tied to this year. Being declared first, it is
    // destroyed after them.
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    TContexteImpressionAbsences contexte;
};

// Puts one text item on each line. A search for a phrase without a line break therefore finds it
// inside one item, not across two neighbours.
QString Joined(const std::vector<TReportPage> &pages)
{
    QStringList all;
    for (const TReportPage &p : pages)
        all << p.Texts();
    return all.join(QLatin1Char('\n'));
}

TEST_F(CartesUi, TheCardWalksLetterGroupsDaysAndFooter)
{
    const TCartesAbsences cartes = Cartes(true);
    auto rapport = RapportCartesAbsence(cartes);
    // Recording is switched on before Prepare, since the steps read below are those of that run.
    rapport->Walk().SetEnabled(true);
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    const TReportWalk &walk = rapport->Walk();

    QStringList bandes;
    for (const TReportWalkStep &s : walk.Steps())
        bandes << s.band;
    // One letter is a MasterData1, its groups are DetailData1 and their days SubdetailData1. The
    // absence group has two days (6 and 9 January) and the late group one (10 January), which
    // gives the sequence detail, day, day, detail, day, between the header and the two footers.
    EXPECT_EQ(bandes.join(QLatin1Char(',')),
              QStringLiteral("EnTete,MasterData1,DetailData1,SubdetailData1,SubdetailData1,DetailData1,"
                             "SubdetailData1,PiedLettre,PiedPage"));
    const TReportWalkStep lettre = walk.StepsOf(QStringLiteral("MasterData1")).at(0);
    EXPECT_EQ(lettre.Value(QStringLiteral("TexteFormeAdresse")), QStringLiteral("Monsieur ou Madame"));
    EXPECT_EQ(lettre.Value(QStringLiteral("NomEleve")), eleve->GetNomMajuscule());
    EXPECT_EQ(lettre.Value(QStringLiteral("DateJour")), QStringLiteral("15 janvier 2025"));
    EXPECT_EQ(lettre.Value(QStringLiteral("TexteSalutation")), QStringLiteral("Madame, Monsieur,"));
    const auto groupes = walk.StepsOf(QStringLiteral("DetailData1"));
    // ASSERT stops the test here if the count differs, so the indexes used below stay in range.
    ASSERT_EQ(groupes.size(), 2);
    EXPECT_EQ(
        groupes[0].Value(QStringLiteral("TexteReleve")),
        QStringLiteral("d'absences pour la période du lundi 6 janvier 2025 au vendredi 10 janvier 2025"));
    // The wording follows the number of days in the group: two absence days give "aux dates
    // suivantes", the single late day below gives "à la date suivante". The double space belongs
    // to the expected text, as the comparison is exact.
    EXPECT_EQ(groupes[0].Value(QStringLiteral("TexteIndique")),
              QStringLiteral("qu'Alain s'est absenté  aux dates suivantes"));
    EXPECT_EQ(groupes[1].Value(QStringLiteral("TexteReleve")),
              QStringLiteral("des retards, également pour la même période,"));
    EXPECT_EQ(groupes[1].Value(QStringLiteral("TexteIndique")),
              QStringLiteral("qu'Alain s'est présenté en retard aux cours  à la date suivante"));
    const auto jours = walk.StepsOf(QStringLiteral("SubdetailData1"));
    ASSERT_EQ(jours.size(), 3);
    // Periods 1 and 3 are listed one by one, while the eight periods of Thursday collapse into
    // "toute la journée". The late arrival in period 2 uses the same wording as a single missed
    // hour.
    const char *const attendus[][2] = {{"lundi 6 janvier 2025", "en 1re heure, 3e heure"},
                                       {"jeudi 9 janvier 2025", "toute la journée"},
                                       {"vendredi 10 janvier 2025", "en 2e heure"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(jours[i].Value(QStringLiteral("Jour")), QString::fromUtf8(attendus[i][0]));
        EXPECT_EQ(jours[i].Value(QStringLiteral("TexteDetailJour")), QString::fromUtf8(attendus[i][1]));
    }
    // The footer reads the letter's values after its last day.
    const TReportWalkStep pied = walk.StepsOf(QStringLiteral("PiedLettre")).at(0);
    EXPECT_EQ(pied.Value(QStringLiteral("TexteAttention")), QStringLiteral("ATTENTION :"));
    // Only the start is compared, because more text may follow the count. The sign in "d´absences"
    // is an acute accent and not the apostrophe found in the other texts.
    EXPECT_TRUE(
        pied.Value(QStringLiteral("TexteBasCarte"))
            .startsWith(QStringLiteral("A ce jour, Alain compte 2 demi-jours d´absences injustifiées.")));

    // The walk shows the values handed to the bands; the pages show that they are really laid out.
    // "Valdurix, le 15 janvier 2025" combines the school's town with the date of the letter.
    const QString texte = Joined(rapport->Report().Pages());
    for (const char *attendu :
         {"CARTE D'ABSENCE", "Athénée royal de Valdurix", "A l'attention de Monsieur ou Madame",
          "Valdurix, le 15 janvier 2025", "toute la journée", "ATTENTION :"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu;
    bool logo = false;
    // The picture is recognised by its view name, so another image on the page does not count as
    // the logo.
    for (const TPageItem &item : rapport->Report().Pages().front().items)
        logo = logo || (item.kind == TPageItemKind::Picture && item.viewName == QLatin1String("MyLogo"));
    EXPECT_TRUE(logo);

    // With ABSCOURIMP the letterhead is the class's site, read from the letter.
    GlobalParams.ABSCOURIMP = true;
    const TImplantation *site = eleve->Classe->GetImplantation();
    ASSERT_TRUE(site);
    // The cards are built a second time because the first ones were made before the setting
    // changed.
    auto parSite = RapportCartesAbsence(Cartes(false));
    ASSERT_TRUE(parSite->Report().Prepare());
    const QStringList entete = parSite->Report().Pages().front().Texts();
    // On a QStringList, contains compares whole items. The site's name must be a text of its own,
    // and the school's official name must not be one.
    EXPECT_TRUE(entete.contains(site->LIBELLE_LONG)) << entete.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(entete.contains(GlobalParams.NOM_OFFIC));
}

TEST_F(CartesUi, TheSheetWalksDetailThenLegend)
{
    contexte.Grille = TGrilleAbsences::Nouvelle;
    TFichesAbsences fiches = BuildAbsenceSheets(contexte, {eleve}, Jan(1), Jan(31));
    // The first report is the detail, the second the legend. Both use a band called MasterData1,
    // so their steps are read from separate walks.
    ASSERT_EQ(fiches.Rapports.size(), 2u);
    for (auto &r : fiches.Rapports)
        r->Walk().SetEnabled(true);
    // Preparing the composite runs both reports, which is why the two walks are enabled
    // beforehand.
    ASSERT_TRUE(fiches.Composite->Prepare()) << fiches.Composite->ErrorText().toStdString();

    const TReportWalk &detail = fiches.Rapports[0]->Walk();
    const TReportWalkStep titre = detail.StepsOf(QStringLiteral("Titre")).at(0);
    EXPECT_EQ(titre.Value(QStringLiteral("NomRapport")), QStringLiteral("Fiche individuelle d'absentéisme"));
    EXPECT_EQ(titre.Value(QStringLiteral("NomEleve")), eleve->GetNomPrenom());
    EXPECT_EQ(
        titre.Value(QStringLiteral("NomRapportSSTitre")),
        QStringLiteral("Détail des absences concernant la période comprise entre le 1 janvier 2025 et le "
                       "31 janvier 2025."));
    const TReportWalkStep eleveStep = detail.StepsOf(QStringLiteral("MasterData1")).at(0);
    EXPECT_EQ(eleveStep.Value(QStringLiteral("TotAbsNJ")), QStringLiteral("2"));
    EXPECT_EQ(eleveStep.Value(QStringLiteral("TotRetNJ")), QStringLiteral("1"));
    const auto mois = detail.StepsOf(QStringLiteral("DetailData1"));
    // The period covers the whole of January and all three marked days fall in it, so there is one
    // month with three day lines.
    ASSERT_EQ(mois.size(), 1);
    EXPECT_EQ(mois[0].Value(QStringLiteral("LibelleMois")), QStringLiteral("Janvier"));
    const auto jours = detail.StepsOf(QStringLiteral("SubdetailData1"));
    ASSERT_EQ(jours.size(), 3);
    EXPECT_EQ(jours[0].Value(QStringLiteral("JourAbsence")), QStringLiteral("lundi 6 :"));
    // The H columns stand for the periods of the day. On Monday the pupil missed 1 and 3, so H1
    // carries a mark and H2 the dash of a period without one; on Friday the late arrival in period
    // 2 puts "R" in H2.
    EXPECT_EQ(jours[0].Value(QStringLiteral("H1")), QStringLiteral("O"));
    EXPECT_EQ(jours[0].Value(QStringLiteral("H2")), QStringLiteral("-"));
    EXPECT_EQ(jours[2].Value(QStringLiteral("H2")), QStringLiteral("R"));

    const TReportWalk &legende = fiches.Rapports[1]->Walk();
    const auto lignes = legende.StepsOf(QStringLiteral("MasterData1"));
    // The unjustified line, then the medical and the excuse, the refused alone.
    ASSERT_EQ(lignes.size(), 3);
    // A legend line can hold two codes side by side: Code and Total for the absence, Code2 and
    // Libelle2 for the late arrival. The new grid writes "A" here, where the older grid tested
    // further down writes "O".
    EXPECT_EQ(lignes[0].Value(QStringLiteral("Code")), QStringLiteral("A"));
    EXPECT_EQ(lignes[0].Value(QStringLiteral("Total")), QStringLiteral("2"));
    EXPECT_EQ(lignes[0].Value(QStringLiteral("Libelle2")), QStringLiteral("Retard injustifé"));
    EXPECT_EQ(lignes[2].Value(QStringLiteral("Code")), QStringLiteral("X"));
    // A null QString equals an empty one in Qt, so this checks that the second half of the line is
    // blank.
    EXPECT_EQ(lignes[2].Value(QStringLiteral("Code2")), QString());

    // Each report keeps its pages; the detail's day line and the legend's title print.
    const QString texte = Joined(fiches.Composite->Pages());
    EXPECT_TRUE(
        texte.contains(QStringLiteral("Légende et récapitulatif annuel des justificatifs (en demi-jours):")));
    EXPECT_TRUE(texte.contains(QStringLiteral("lundi 6 :")));
    EXPECT_GE(fiches.Composite->Pages().size(), 2u);

    // An empty period: "NÉANT" under the totals.
    TFichesAbsences vide = BuildAbsenceSheets(contexte, {eleve}, Day(2024, 11, 4), Day(2024, 11, 8));
    ASSERT_TRUE(vide.Composite->Prepare());
    EXPECT_TRUE(Joined(vide.Composite->Pages()).contains(QStringLiteral("NÉANT")));
}

TEST_F(CartesUi, CardsAreLoggedOncePrintedAndConfirmed)
{
    const struct
    {
        bool imprime;
        bool oui;
        // The rows share one database, so the counts add up: closing without printing logs
        // nothing, answering No logs nothing, the first Yes gives 1 and the second Yes gives 2.
        // Changing the order of the rows changes the expected numbers.
        int journal; // entries after the print
    } cas[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}, {true, true, 2}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.imprime) + std::to_string(c.oui));
        int apercus = 0;
        // Stands in for the preview window. MarkPrinted plays the user printing from it, and the
        // returned value tells the caller whether that happened.
        SetReportPreviewHandler([&](TReportDocument &document) {
            ++apercus;
            if (c.imprime)
                document.MarkPrinted();
            return document.Printed();
        });
        ScriptedMessageResponder reponses;
        // The question comes only after a print. In the first row no answer is scripted, and the
        // value of oui plays no part.
        if (c.imprime)
            reponses.Script(c.oui ? MessageAnswer::Yes : MessageAnswer::No);
        PrintAbsenceCards(contexte, nullptr, {eleve}, false, Jan(6), Jan(10));
        EXPECT_EQ(apercus, 1);
        EXPECT_EQ(reponses.Shown().size(), c.imprime ? 1 : 0);
        if (c.imprime)
            EXPECT_EQ(reponses.Shown().at(0).text,
                      QStringLiteral("Voulez-vous valider l'envoi des cartes d'absences ?"));
        EXPECT_EQ(Logged(), c.journal);
    }

    // Nothing unjustified in the period: the box, no preview, no log.
    int apercus = 0;
    // The handler left by the loop refers to a counter that has gone out of scope, so it is
    // replaced before the next print.
    SetReportPreviewHandler([&](TReportDocument &) { return ++apercus > 0; });
    ScriptedMessageResponder reponses{MessageAnswer::Ok};
    PrintAbsenceCards(contexte, nullptr, {eleve}, true, Jan(13), Jan(17));
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_EQ(reponses.Shown().at(0).text, QStringLiteral("Aucune information à imprimer"));
    EXPECT_EQ(apercus, 0);
}

TEST_F(CartesUi, SheetsAndRecapitulationPreviewOrSayNothingToPrint)
{
    // The older grid's sheet: its legend opens with "O"; an empty selection
    // shows the box instead of an empty preview.
    QStringList documents;
    QStringList codes;
    // Keeps the titles and the page texts of what would be shown. Returning false plays a preview
    // closed without printing.
    SetReportPreviewHandler([&](TReportDocument &document) {
        documents << document.Title();
        for (const TReportPage &page : document.Pages())
            codes << page.Texts();
        return false;
    });
    contexte.Grille = TGrilleAbsences::Ancienne;
    const struct
    {
        int eleveId;
        // Pupil 0 with an empty list is the empty selection, which must open no preview. The real
        // pupil opens exactly one.
        int apercus;
    } cas[] = {{0, 0}, {eleve->ELEVE_ID, 1}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.eleveId);
        documents.clear();
        codes.clear();
        ScriptedMessageResponder reponses;
        if (!c.apercus)
            reponses.Script(MessageAnswer::Ok);
        PrintAbsenceSheets(contexte, nullptr, c.eleveId, {}, Jan(1), Jan(31));
        ASSERT_EQ(documents.size(), c.apercus);
        if (c.apercus) {
            EXPECT_EQ(documents.at(0), QStringLiteral("Fiche individuelle d'absentéisme"));
            // Whole text items are compared, so "A" is missed only as a code standing alone, not
            // as a letter inside a word.
            EXPECT_TRUE(codes.contains(QStringLiteral("O")));
            EXPECT_FALSE(codes.contains(QStringLiteral("A")));
            EXPECT_TRUE(codes.contains(QStringLiteral("Absence injustifiée")));
        } else {
            ASSERT_EQ(reponses.Shown().size(), 1);
            EXPECT_EQ(reponses.Shown().at(0).text, QStringLiteral("Aucune information à imprimer"));
        }
    }

    documents.clear();
    PrintAbsenceRecap(contexte, nullptr, {eleve}, Jan(6), Jan(10));
    EXPECT_EQ(documents, QStringList{QStringLiteral("Récapitulatif des absences")});
    // An override cursor applies to the whole application, so one left behind after the print
    // would stay on every window.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Created only now, as the print above must not need an answer. The empty list gives one box,
    // and the unchanged number of titles shows that no second preview was opened.
    ScriptedMessageResponder reponses{MessageAnswer::Ok};
    PrintAbsenceRecap(contexte, nullptr, {}, Jan(6), Jan(10));
    EXPECT_EQ(reponses.Shown().size(), 1);
    EXPECT_EQ(documents.size(), 1);
}

TEST_F(CartesUi, TheRecapitulationWalksClassesAndCounters)
{
    // This report takes the year and the pupils directly and does not go through contexte. Its
    // bands are named without the trailing 1 used by the cards and sheets.
    auto rapport = BuildAbsenceRecap(*ecole, {eleve}, Jan(6), Jan(10));
    rapport->Walk().SetEnabled(true);
    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    const auto classes = rapport->Walk().StepsOf(QStringLiteral("MasterData"));
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0].Value(QStringLiteral("Classe")), eleve->Classe->GetLibelle());
    const auto eleves = rapport->Walk().StepsOf(QStringLiteral("DetailData"));
    ASSERT_EQ(eleves.size(), 1);
    // Nothing is justified in this period, so the unjustified half-days equal the total. The late
    // arrival has its own counter and is not added to them.
    EXPECT_EQ(eleves[0].Value(QStringLiteral("TotInjus")), QStringLiteral("2"));
    EXPECT_EQ(eleves[0].Value(QStringLiteral("TotAbsence")), QStringLiteral("2"));
    EXPECT_EQ(eleves[0].Value(QStringLiteral("TotRetard")), QStringLiteral("1"));
    const QString texte = Joined(rapport->Report().Pages());
    EXPECT_TRUE(texte.contains(QStringLiteral("Période du 06/01/2025 au 10/01/2025")));
    EXPECT_TRUE(texte.contains(QStringLiteral("Nom et prénom")));
    EXPECT_TRUE(texte.contains(QStringLiteral("Edition du mercredi 15 janvier 2025 10:00")));
}

TEST_F(CartesUi, ThePreviewOfACardOnTheDemoSchool)
{
    // The demo's month gives the pupils their marks; the first with a letter is shown.
    BuildDemoAbsences(DebutMoisDemoAbsences(kYear), FinMoisDemoAbsences(kYear), school.studentIds);
    const std::unique_ptr<TEcole> demo = LoadYear();
    // The pupils below are taken from this second year, so the context has to point to it and not
    // to the one loaded by the constructor.
    contexte.Ecole = demo.get();
    QList<TEleve *> eleves;
    for (int id : school.studentIds)
        if (TEleve *e = demo->GetEleveById(id))
            eleves << e;
    const TCarteAbsence textes;
    TCartesAbsences cartes = ConstruitCartesAbsence(contexte, eleves, true, DebutMoisDemoAbsences(kYear),
                                                    FinMoisDemoAbsences(kYear), textes);
    ASSERT_FALSE(cartes.Lettres.empty());
    // The letter with the most groups and days shows the most.
    const auto plus =
        std::max_element(cartes.Lettres.begin(), cartes.Lettres.end(), [](const auto &a, const auto &b) {
            const auto jours = [](const TNoeudRapportAbsences &l) {
                size_t n = 0;
                for (const auto &g : l.Enfants)
                    n += g.Enfants.size() + 10;
                return n;
            };
            return jours(a) < jours(b);
        });
    // The chosen letter is copied into the list before the old contents go. The iterator plus must
    // not be used after this line.
    cartes.Lettres = {*plus};
    // Loading the year reads the settings again: the logo too.
    QImage logo(120, 90, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    GlobalParams.Logo = logo;
    auto rapport = RapportCartesAbsence(cartes);
    ASSERT_TRUE(rapport->Report().Prepare());
    TFrmReportPreview apercu(rapport->Report());
    apercu.resize(900, 1100);
    apercu.SetZoomMode(TFrmReportPreview::TZoomMode::WholePage);
    apercu.show();
    // Lets the pending layout and paint events run, so that the picture is taken of a finished
    // window.
    QApplication::processEvents();
    const QImage image = apercu.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Something is drawn on the page: not a single colour.
    const QImage page = apercu.pgPage->grab().toImage();
    QSet<QRgb> couleurs;
    // One pixel in seven each way is enough and reads about 49 times fewer points than the full
    // page. More than two colours are required, so a blank page with a plain border colour does
    // not pass.
    for (int y = 0; y < page.height(); y += 7)
        for (int x = 0; x < page.width(); x += 7)
            couleurs.insert(page.pixel(x, y));
    EXPECT_GT(couleurs.size(), 2);
#ifdef QUIO_SCREENSHOT_DIR
    // QImage::save does not create missing folders, so the folder is made first. The picture is
    // written only in builds that define the directory.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QStringLiteral("/carte-absence.png")));
#endif
    apercu.close();
}

} // namespace
