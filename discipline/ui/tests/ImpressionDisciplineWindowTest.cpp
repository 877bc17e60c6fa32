// Printing from the discipline file: the offer, the pupil's register on the
// page printer, the behaviour report and its bands, the Word models of the
// discipline family merged with the fact's fields.
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/Frm_GestionSanction4.h"
#include "discipline/ui/PlanningSanctions.h"
#include "discipline/ui/RapportComportement.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "discipline/ImpressionDiscipline.h"
#include "discipline/tests/DisciplineFixture.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "documents/tests/DocxFixture.h"
#include "documents/ui/TRapportListe.h"
#include "documents/ui/WordMergeRun.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/PagePrinter.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// Listed as the fixture's first base, so its constructor runs before the fixture's members are
// built: the three schemas are registered by the time `env` sets up the test data module and
// `school` fills it. Moving these calls into the fixture's constructor body would run them after
// both.
struct SchemaImpressionFenetre
{
    SchemaImpressionFenetre()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
    }
};

// The offers and nothing else of what reaches the open windows.
class EcouteurOffres : public QObject
{
public:
    // The listener receives broadcasts for exactly as long as it lives. The destructor takes it
    // off the receivers, so a later broadcast cannot reach a destroyed object.
    EcouteurOffres() { RegisterMessageReceiver(this); }
    ~EcouteurOffres() override { UnregisterMessageReceiver(this); }
    QList<TPrintOfferMessage> offres;

protected:
    // FromEvent gives null for an event of another kind, which is then dropped. Offers are copied
    // in order of arrival, so a test can count them and look at the sender after the listener's
    // event is gone.
    void customEvent(QEvent *e) override
    {
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e))
            offres << *o;
    }
};

// Band names in the order the walk recorded them, a repeated band appearing each time, so
// comparing with an expected list checks order and number as well as presence.
QStringList BandesImp(const TReportWalk &walk)
{
    QStringList r;
    for (const TReportWalkStep &s : walk.Steps())
        r << s.band;
    return r;
}

// Fixture shared by the window tests. Each test seeds its rows first, then calls Ouvre, selects a
// pupil and sends a print choice; what was previewed is read back from `apercus` and
// `textesApercu`.
class ImpressionFenetreDiscipline : private SchemaImpressionFenetre, public ::testing::Test
{
protected:
    ImpressionFenetreDiscipline()
    {
        savedParams = GlobalParams;
        // A fixed date keeps the results independent of the day the tests run; the facts and
        // sessions of October 2024 used below all lie in the past.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        InstallDiscipline2Command();
        eleve = school.studentIds.at(0);
        // Stands in for the preview window. The title is noted before Prepare, so a report that
        // fails to prepare still counts as previewed but adds no text. The lambda captures the
        // fixture, which is why the destructor clears the handler first.
        SetReportPreviewHandler([this](TReportDocument &d) {
            apercus << d.Title();
            if (d.Prepare())
                for (const TReportPage &p : d.Pages())
                    textesApercu << p.Texts();
            return false;
        });
    }
    ~ImpressionFenetreDiscipline() override
    {
        SetReportPreviewHandler({});
        // The main window is closed here rather than with the members, while its command is still
        // registered and the test's global parameters and fixed clock are still in force.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnDiscipline"));
        GlobalParams = savedParams;
        Clock::Reset();
    }
    static void Execute(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    // The caller picks the id, so a test can recognise a model by it later. Only the label and the
    // family vary; the sub-family and the flags are 0.
    static void Modele(int id, const QString &libelle, int famille)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "INSERT INTO MODELES_DOCUMENTS (MODELEID, LIBELLE, FAMILLE_DOC, SOUS_FAMILLE, "
            "TRACE_PRINT, FLG_COURRIER, FLG_OBSOLETE) VALUES (:iId, :sLib, :iFam, 0, 0, 0, 0)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sLib")).SetAsString(libelle);
        q.ParamByName(QStringLiteral("iFam")).SetAsInteger(famille);
        q.ExecSQL();
    }
    // Adds one planned session to a sanction, the day and the hours being separate values. A zero
    // `fin` means no end time: the parameter is cleared instead of storing a zero date, as the
    // Word test needs for its session starting at 8:00.
    static void Seance(int sanction, TDateTime jour, TDateTime debut, TDateTime fin)
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                           "DATESANCTION, HEURE_DEBUT, HEURE_FIN, REALISE) VALUES (:iId, :iSanction, :dJour, "
                           ":dDebut, :dFin, '0')"));
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("SANCTION_PLANIFICATION")));
        q.ParamByName(QStringLiteral("iSanction")).SetAsInteger(sanction);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(debut);
        if (fin.IsZero())
            q.ParamByName(QStringLiteral("dFin")).Clear();
        else
            q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(fin);
        q.ExecSQL();
    }
    // Null when the command is missing or the docked window is of another class, so callers check
    // the result before using it. The session is kept in `main`, which must stay set while the
    // window is used.
    TFrmDiscipline2 *Ouvre()
    {
        return OuvreFenetreDiscipline<TFrmDiscipline2>(main, QStringLiteral("SECR"), "btnDiscipline",
                                                       QSize(1200, 800));
    }
    // ASSERT_TRUE returns from this helper only; the calling test carries on after a failure here.
    void Selectionne(int eleveId)
    {
        ASSERT_TRUE(SelectionneEleveArbre(*main, eleveId)) << "pupil not in the tree";
    }
    // The listener exists only during this call, and the offer is expected by the time
    // SendToAllWindows returns. Exactly one window must answer, and it must be `w`; with no answer
    // an empty offer comes back so that the caller can go on.
    TPrintOfferMessage Offre(TFrmDiscipline2 *w)
    {
        EcouteurOffres ecoute;
        TWindowMessage demande(MSG_IMPRESSION, 0, 0);
        SendToAllWindows(demande);
        EXPECT_EQ(ecoute.offres.size(), 1);
        if (ecoute.offres.isEmpty())
            return {};
        EXPECT_EQ(ecoute.offres.first().Sender, w);
        return ecoute.offres.first();
    }
    // `index` is a position in the offer's Reports: 0 is the register, 1 the behaviour report, and
    // the Word models follow from 2. sendEvent delivers at once, so the effects can be checked on
    // the next line.
    static void Choisit(TFrmDiscipline2 *w, int index)
    {
        TPrintChoiceMessage choix;
        choix.ReportIndex = index;
        QCoreApplication::sendEvent(w, &choix);
    }

    TQuioGlobalParams savedParams;
    // Declared ahead of `school` and `main`: the school is written into the data module that this
    // sets up, and the main window, destroyed in reverse order, never outlives it.
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({6, 0, 2024});
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
    int eleve = 0;
    QStringList apercus;
    // Texts of all the previewed pages in one flat list, with no mark of which preview they came
    // from.
    QStringList textesApercu;
};

// The report's bands follow what the fact holds: the testimonies and the
// annexes when written, the decision with a sanction, else the lowered
// signatures; the work's title only with a work.
TEST_F(ImpressionFenetreDiscipline, BehaviourReportBandsShownAndHidden)
{
    auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                          std::nullopt, false);
    TEleve *e = ecole->GetEleveById(eleve);
    ASSERT_NE(e, nullptr);
    // The last of the six school values, the telephone, is left empty for the TelEcole check at
    // the end of each case.
    const QStringList variables = VariablesRapportComportement(
        {QStringLiteral("Athénée"), QStringLiteral("Rue Haute"), QStringLiteral("12"), QStringLiteral("1000"),
         QStringLiteral("Bruxelles"), QString()},
        2024);

    struct Cas
    {
        const char *nom;
        bool sanction;
        QString travail;
        QString temoins;
        int annexes;
        // The complete list of bands in order, so an extra band fails the case just as a missing
        // one does.
        QStringList bandes;
        bool titreTravail;
    };
    const QStringList debut{"EnTete", "Identite", "FaitCommis"};
    // The last two cases expect the same bands: the imposed work changes no band and shows only
    // through `titreTravail`.
    const QList<Cas> cas{
        {"bare fact",
         false,
         {},
         {},
         0,
         debut + QStringList{"EspaceSignatures", "Signatures", "PiedDePage"},
         false},
        {"witnesses and annexes, no sanction",
         false,
         {},
         QStringLiteral("Paul"),
         2,
         debut + QStringList{"Temoins", "Annexes", "EspaceSignatures", "Signatures", "PiedDePage"},
         false},
        {"a sanction without work",
         true,
         {},
         {},
         0,
         debut + QStringList{"Decision", "Signatures", "PiedDePage"},
         false},
        {"a sanction with work",
         true,
         QStringLiteral("Lignes"),
         {},
         0,
         debut + QStringList{"Decision", "Signatures", "PiedDePage"},
         true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TFaitDiscipline fait;
        fait.DateFait = TDateTime::EncodeDate(2024, 10, 1);
        fait.SetResume(QStringLiteral("Insolence"));
        fait.Temoins = c.temoins;
        fait.NbAnnexes = c.annexes;
        fait.Annexe = c.annexes ? QStringLiteral("Photos") : QString();
        if (c.sanction) {
            // Handed over to the fact and not deleted here. No session is added to it, which is
            // what the "Aucune date fixée" check further down relies on.
            auto *s = new TSanction;
            s->Libelle = QStringLiteral("Retenue");
            s->Travail = c.travail;
            fait.AddSanction(s);
        }
        // Declared before the report, which is given its address, so that it is destroyed after
        // it.
        QTreeWidget arbre;
        std::unique_ptr<TRapportListe> r =
            ConstruitRapportComportement(&arbre, *e, &fait, nullptr, variables);
        // The walk is switched on before Prepare because the checks that follow read the bands and
        // their values from it.
        r->Walk().SetEnabled(true);
        ASSERT_TRUE(r->Report().Prepare()) << r->Report().ErrorText().toStdString();
        EXPECT_EQ(BandesImp(r->Walk()), c.bandes);
        const QStringList textes = r->Report().Pages().front().Texts();
        // contains compares whole entries, so the leading space belongs to the expected text and a
        // longer line holding these words would not match. Only the first page is looked at.
        EXPECT_EQ(textes.contains(QStringLiteral(" Travail imposé")), c.titreTravail)
            << textes.join('|').toStdString();
        const QVector<TReportWalkStep> identite = r->Walk().StepsOf(QStringLiteral("Identite"));
        ASSERT_EQ(identite.size(), 1);
        EXPECT_EQ(identite.first().Value(QStringLiteral("Nom")), e->GetNomMajuscule());
        EXPECT_EQ(identite.first().Value(QStringLiteral("NomProfesseur")), QString());
        // A sanction without any session must give this sentence rather than a blank.
        if (c.sanction)
            EXPECT_EQ(r->Walk()
                          .StepsOf(QStringLiteral("Decision"))
                          .first()
                          .Value(QStringLiteral("DateHoraireSanction")),
                      QStringLiteral("Aucune date fixée"));
        // An empty telephone prints blank instead of stopping the report.
        EXPECT_TRUE(r->Walk().StepsOf(QStringLiteral("EnTete")).first().Asked(QStringLiteral("TelEcole")));
        EXPECT_EQ(r->Walk().StepsOf(QStringLiteral("EnTete")).first().Value(QStringLiteral("NomEcole")),
                  QStringLiteral("Athénée"));
    }
}

// The offer names the register, the report and the discipline family's
// models in label order; the embedded window offers nothing.
TEST_F(ImpressionFenetreDiscipline, OffersTheDisciplineFamilysWordModels)
{
    // Models 501 and 503 are of family 10 and 502 of family 3, so only two may be offered.
    // "Avertissement" is inserted last yet must come before "Convocation", which tells label order
    // from id order.
    Modele(501, QStringLiteral("Convocation"), 10);
    Modele(502, QStringLiteral("Bulletin"), 3);
    Modele(503, QStringLiteral("Avertissement"), 10);
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve);
    const TPrintOfferMessage o = Offre(w);
    EXPECT_EQ(o.Reports,
              (QStringList{QStringLiteral("Dossier Disciplinaire"), QStringLiteral("Rapport de comportement"),
                           QStringLiteral("Avertissement"), QStringLiteral("Convocation")}));
    EXPECT_FALSE(o.ChooseClasses || o.ChooseStudents || o.ChoosePeriod || o.ChooseTeachers);
    EXPECT_EQ(o.SelectedId, eleve);
    // The window's list holds the Word models alone: its entry 0 is the offer's entry 2, here
    // model 503.
    ASSERT_EQ(w->ModelesWord().size(), 2);
    EXPECT_EQ(w->ModelesWord().at(0).second->Id, 503);

    // The request goes to this window directly, since a broadcast would also reach the docked one,
    // which does answer and would fill the listener.
    TFrmDiscipline2 embarquee;
    embarquee.SetEcole(main->Ecole());
    embarquee.OpenOnFact(QStringLiteral("SECR"), true, nullptr);
    EcouteurOffres ecoute;
    TWindowMessage demande(MSG_IMPRESSION, 0, 0);
    QCoreApplication::sendEvent(&embarquee, &demande);
    EXPECT_TRUE(ecoute.offres.isEmpty());
}

// "Rapport de comportement" needs a fact; with one it is previewed with the
// school's identity and the fact's sanction sentence.
TEST_F(ImpressionFenetreDiscipline, BehaviourReportOfTheCurrentFact)
{
    const int fait = AddDisciplineFact({eleve, TDateTime::EncodeDate(2024, 10, 1), TDateTime(),
                                        QStringLiteral("Insolence"), QString(), QString(), QString(),
                                        QStringLiteral("M. Durand"), QString(), QString()});
    const int sanction = AddDisciplineSanction(fait, QStringLiteral("Retenue"), 0);
    // Two sessions on successive Wednesdays. The sentence must end with the later one, hence the
    // full stop in the text searched for: 16 October from 13:30 to 15:30 gives "mercredi 16
    // octobre de 13h30 à 15h30."
    Seance(sanction, TDateTime::EncodeDate(2024, 10, 9), TDateTime::EncodeTime(13, 30, 0),
           TDateTime::EncodeTime(15, 30, 0));
    Seance(sanction, TDateTime::EncodeDate(2024, 10, 16), TDateTime::EncodeTime(13, 30, 0),
           TDateTime::EncodeTime(15, 30, 0));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // The fact belongs to the first pupil, so the second one leaves the window with a current
    // pupil but no current fact, and the choice must preview nothing.
    Selectionne(school.studentIds.at(1));
    ASSERT_NE(w->EleveCourant(), nullptr);
    ASSERT_EQ(w->FaitCourant(), nullptr);
    Choisit(w, 1);
    EXPECT_TRUE(apercus.isEmpty());

    Selectionne(eleve);
    ASSERT_NE(w->FaitCourant(), nullptr);
    Choisit(w, 1);
    // Exactly one title, which also confirms that the earlier choice added none. The report's own
    // title differs from the label under which it is offered.
    ASSERT_EQ(apercus, QStringList{QStringLiteral("Rapport disciplinaire")});
    const QString tout = textesApercu.join(QLatin1Char(' '));
    EXPECT_TRUE(tout.contains(QStringLiteral("M. Durand"))) << tout.toStdString();
    EXPECT_TRUE(tout.contains(QStringLiteral("Retenue"))) << tout.toStdString();
    EXPECT_TRUE(tout.contains(QStringLiteral("mercredi 16 octobre de 13h30 à 15h30."))) << tout.toStdString();
}

// The register goes to the program's page printer, shown modally; without a
// pupil nothing is composed.
TEST_F(ImpressionFenetreDiscipline, RegisterRoutedToThePagePrinter)
{
    // A local window installed as the program's page printer. The global pointer has to be cleared
    // before this object goes out of scope.
    TFrmApercu apercu;
    SetFrmApercu(&apercu);
    AddDisciplineFact({eleve, TDateTime::EncodeDate(2024, 10, 1), TDateTime(), QStringLiteral("Insolence"),
                       QString(), QString(), QString(), QString(), QString(), QString()});
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    QList<QDialog *> montres;
    {
        // Replaces the modal loop: the dialog is noted and answered with Rejected at once, so the
        // test does not wait for a user. It applies until the end of the block.
        ScopedModalHandler modal([&montres](QDialog &d) {
            montres << &d;
            return int(QDialog::Rejected);
        });
        // No pupil has been selected yet, so this first choice must not show the dialog; the same
        // choice shows it once a pupil is selected.
        Choisit(w, 0);
        EXPECT_TRUE(montres.isEmpty());
        Selectionne(eleve);
        Choisit(w, 0);
    }
    // Cleared ahead of the assertion below, which can leave the test early.
    SetFrmApercu(nullptr);
    ASSERT_EQ(montres.size(), 1);
    // Compared by address: the dialog shown must be the installed window and not another of the
    // same class.
    EXPECT_EQ(montres.first(), &apercu);
    EXPECT_GE(apercu.PagePrinter().PageCount(), 1);
    const QString page = apercu.PagePrinter().Pages().front().Texts().join(QLatin1Char('|'));
    EXPECT_TRUE(page.contains(QStringLiteral("Insolence"))) << page.toStdString();
    // The register does not pass through the preview handler that the behaviour report uses.
    EXPECT_TRUE(apercus.isEmpty());
}

// A Word model of the family merged for the pupil with the fact's fields:
// the first "[DateSanction]" line shows, the typed text escaped.
TEST_F(ImpressionFenetreDiscipline, WordModelMergedWithTheFactsFields)
{
    QTemporaryDir temp;
    const QByteArray tempAvant = qgetenv("TEMP");
    // TEMP points to a directory that is deleted with `temp`, and the former value is put back at
    // the end.
    qputenv("TEMP", temp.path().toUtf8());
    QList<QByteArray> livres;
    // Receives the merged file's name in place of opening the document. The bytes are read at
    // once, so the checks no longer depend on the file. The lambda refers to the local `livres`
    // and is therefore removed before the test ends.
    TWordMergeRun::SetResultOpener([&livres](const QString &fichier) {
        QFile f(fichier);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        livres << f.readAll();
        return true;
    });
    Modele(601, QStringLiteral("Convocation"), 10);
    // The summary holds characters that are special in XML. They must come back unchanged once the
    // merged document is read again.
    const int fait = AddDisciplineFact({eleve, TDateTime::EncodeDate(2024, 10, 1), TDateTime(),
                                        QStringLiteral("Insolence <grave> & répétée"), QString(), QString(),
                                        QString(), QStringLiteral("M. Durand"), QString(), QString()});
    const int sanction = AddDisciplineSanction(fait, QStringLiteral("Retenue"), 0);
    Seance(sanction, TDateTime::EncodeDate(2024, 10, 9), TDateTime::EncodeTime(8, 0, 0), TDateTime());

    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve);
    // The offer is requested before ModelesWord is read, and its returned content is not needed
    // here.
    Offre(w);
    ASSERT_EQ(w->ModelesWord().size(), 1);
    // The layout is set on the model object held by the window, as the inserted row has none. The
    // bars between the fields keep the four results apart in the single line compared below.
    w->ModelesWord().first().second->SetLayout(DocxFixture::Make({DocxFixture::Para(
        DocxFixture::TextRun("[ResumeFait]|[DateSanction]|[HoraireSanction]|[HeureSanction]"))}));
    // With one model the offer has three entries, 0 to 2, so 5 designates nothing and must be
    // ignored.
    Choisit(w, 5); // past the list: nothing
    EXPECT_TRUE(livres.isEmpty());
    Choisit(w, 2);
    ASSERT_EQ(livres.size(), 1);
    const QString texte =
        DocxFixture::Text(*DocxFixture::Read(livres.first()).Part(QStringLiteral("word/document.xml")));
    // The one session gives three forms: the date, the sentence and the bare hour. Having no end
    // time, it reads "à 8h00" and not "de ... à ...".
    EXPECT_EQ(texte.trimmed(),
              QStringLiteral("Insolence <grave> & répétée|09/10/2024|le mercredi 9 octobre à 8h00|08:00"));

    TWordMergeRun::SetResultOpener({});
    qputenv("TEMP", tempAvant);
}

// The manager's planning: every grid column but the omitted one, site rows
// included, and the tick column headed by the kind's word.
TEST(PlanningSanctions, GridColumnsAndRowsWithTheTickColumn)
{
    QTreeWidget grille;
    QStringList titres;
    for (int c = 0; c < 10; ++c)
        titres << QStringLiteral("T%1").arg(c);
    // Column 8, headed "Cle", is the one the planning must leave out; its cell is "c8".
    titres[8] = QStringLiteral("Cle");
    grille.setHeaderLabels(titres);
    grille.setColumnWidth(0, 120);
    // A site is a top-level row with only its first cell filled, and the ten-cell row is its
    // child, so the builder has to go down into the tree to find the data.
    auto *site = new QTreeWidgetItem(&grille, QStringList{QStringLiteral("Site A")});
    QStringList cellules;
    for (int c = 0; c < 10; ++c)
        cellules << QStringLiteral("c%1").arg(c);
    new QTreeWidgetItem(site, cellules);

    TPlanningGestion p;
    p.Nom = QStringLiteral("Planning des retenues du lundi 7 octobre 2024");
    p.TypeCheck = QStringLiteral("Présent");
    p.NomEcole = QStringLiteral("Athénée");
    p.AnneeScolaire = QStringLiteral("2024-2025");
    p.Grille = &grille;
    QTreeWidget arbre;
    std::unique_ptr<TRapportListe> r = ConstruitPlanningSanctions(&arbre, p);
    ASSERT_TRUE(r->Report().Prepare()) << r->Report().ErrorText().toStdString();
    QStringList textes;
    for (const TReportPage &page : r->Report().Pages())
        textes << page.Texts();
    // "c7" and "c9" lie on either side of the omitted column: finding both shows that it alone is
    // dropped and that the columns after it still print.
    for (const QString &attendu :
         {QStringLiteral("Présent"), QStringLiteral("Année Scolaire 2024-2025"), QStringLiteral("Athénée"),
          p.Nom, QStringLiteral("T9"), QStringLiteral("c7"), QStringLiteral("c9"), QStringLiteral("Site A")})
        EXPECT_TRUE(textes.contains(attendu))
            << attendu.toStdString() << " / " << textes.join('|').toStdString();
    EXPECT_FALSE(textes.contains(QStringLiteral("Cle")));
    EXPECT_FALSE(textes.contains(QStringLiteral("c8")));
}

} // namespace
