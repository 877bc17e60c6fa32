// The report-card window's print exchange, its progress window and the
// preview of a class's report cards.

#include "reportcard/tests/VariablesFixture.h"

#include "core/base/Messages.h"
#include "documents/ReportFields.h"
#include "model/evaluation/ModelesBulletinsIntegres.h"
#include "model/school/Classe_Professeurs.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "reportcard/RapportComposite.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/ProgressionImpression.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>

using namespace BulletinsBuilder;

namespace {

// Drives the report-card window through messages and checks what becomes visible: the progress
// window, the offer of reports and the preview of a class's report cards. Tests on real pupils
// first call the fixture's Classe(), which writes the rows, builds the school and fills the ids
// that later checks compare against. A small receiver object catches the offer, so it has to exist
// before the request is sent. The preview is reached through a hook set on TForm2 itself, not on
// one form, so the test that sets it also clears it.
TEST(ProgressionImpressionFenetre, UneFenetreJusquALaDernierePosition)
{
    TProgressionImpression &p = EtatProgressionBulletins();
    // A total of zero opens no window, so an empty run leaves Fenetre() null.
    ProgressionBulletins(0, 0, QStringLiteral("rien"));
    EXPECT_EQ(p.Fenetre(), nullptr);
    ProgressionBulletins(0, 3, QStringLiteral("DUPONT Léa"));
    TFrmState *fenetre = p.Fenetre();
    ASSERT_NE(fenetre, nullptr);
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_EQ(fenetre->lblCaption->text(), QStringLiteral("Impression des bulletins"));
    EXPECT_EQ(fenetre->lblExplication->text(), QStringLiteral("Création des bulletins en cours..."));
    // Stops at position 2 of 3, because reaching the total closes the window. The pointer must
    // stay the same, which shows that one window is updated and not reopened for each pupil.
    for (int i = 1; i < 3; ++i) {
        ProgressionBulletins(i, 3, QStringLiteral("élève %1").arg(i));
        EXPECT_EQ(p.Fenetre(), fenetre) << i;
        EXPECT_EQ(fenetre->pbProgress->value(), i);
        EXPECT_TRUE(fenetre->pbProgress->format().endsWith(QStringLiteral("élève %1").arg(i)));
    }
    // Position equal to total ends the run. After this call the test asks only p for the window
    // and no longer touches the fenetre pointer.
    ProgressionBulletins(3, 3, QString());
    EXPECT_EQ(p.Fenetre(), nullptr);
}

TEST(Form2, BullesEtPanneauVide)
{
    TForm2 f;
    const struct
    {
        QWidget *controle;
        const char *bulle;
    } cas[] = {{f.btnFermer, "Fermer la fenêtre"},     {f.ToolButton1, "Imprimer"},
               {f.ToolButton10, "Paramètres de l'imprimante"}, {f.cbZoom, "Zoom"},
               {f.btnPagePrecedente, "Page Précédente"}, {f.btnPageSuivante, "Page Suivante"}};
    for (const auto &c : cas)
        EXPECT_EQ(c.controle->toolTip(), QString::fromUtf8(c.bulle));
    // A form built without any report shows the label page of its stacked widget; the class test
    // below expects the preview there instead.
    EXPECT_EQ(f.frPreview1->currentWidget(), f.lblVide);
    EXPECT_EQ(f.lblVide->text(),
              QStringLiteral("Aucun modèle d'impression de bulletin n'a été défini. Veuillez consulter l'aide "
                             "accessible à partir du menu Aide -> Bulletins -> Référentiel des bulletins FWB"));
}

// kFenMaths is used both as the subject's id and as its id within the class, which is why Classe()
// can look up the mark line with GetByMatiereClasseId(kFenMaths).
enum : int { kFenMaths = 9501, kFenModele = 951 };

// Three pupils of 3G with one model: the report cards of the class.
class ImpressionFenetre : public VariablesFixture
{
protected:
    // Works in a fixed order: choose pupils, move them into one class, insert subject and model,
    // build the school, then give each pupil a mark. It has to return void, since gtest's ASSERT
    // macros leave the enclosing function with a plain return.
    void Classe()
    {
        const QString grille = GrilleDe(EleveDe(QStringLiteral("3G")));
        {
            // The inner scope ends the query before the UPDATEs below write to the same table.
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND DATE_SORTIE IS NULL "
                                       "ORDER BY ELEVE_ID")
                            .arg(kAnnee));
            q.Open();
            for (; !q.Eof() && ids.size() < 3; q.Next())
                ids << q.Fields(0).AsInteger();
        }
        ASSERT_EQ(ids.size(), 3);
        for (int id : ids)
            Sql(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '3G', SOUS_CLASSE = 'A', GRILLE_CODE = '%1' WHERE "
                               "ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3")
                    .arg(grille)
                    .arg(id)
                    .arg(kAnnee));
        InsereMatiere({kFenMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
        InsereMatieresClasse(QStringLiteral("3G"), grille, kAnnee, {{kFenMaths, kFenMaths, 1, 0, 0, 0, false}});
        InsereModele({kFenModele, QStringLiteral("Bulletin de la classe"), 0, TroisPeriodes(kAnnee),
                      ModeleBulletinGenerique(QStringLiteral("Classe")), false, false, {}});
        // Built after the inserts above, so that what the school loads includes them.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                         false);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        definitions->CreeDepuisModele(QStringLiteral("3G"), grille, ecole->GetModelesBulletins()->FindById(kFenModele));
        ASSERT_TRUE(definitions->Save());
        for (int id : ids) {
            TEleve *e = ecole->GetEleveById(id);
            ASSERT_NE(e, nullptr);
            TBulletinEleve *b = e->CreeBulletin();
            ASSERT_NE(b, nullptr);
            TBulletinEleveMatieres *lignes = b->GetPeriodes()->GetByNum(1)->GetMatieres();
            TBulletinEleveMatiere *ligne = lignes->GetByMatiereClasseId(kFenMaths);
            ASSERT_NE(ligne, nullptr);
            // Gives marks from 10 to 16 that depend on the pupil: id 23 gives 23 % 7 = 2, hence
            // 12.
            ligne->COTE = QString::number(10 + id % 7);
            lignes->Add(ligne);
            ASSERT_TRUE(lignes->Save());
            e->ReleaseBulletins();
        }
    }

    // Filled by Classe() in ascending ELEVE_ID order; the tests expect the report cards in this
    // same order.
    QList<int> ids;
};

// A receiver of the offer, as the print wizard.
class RecepteurOffre : public QObject
{
public:
    // Registration lasts exactly as long as the object, so no offer is sent to a receiver that is
    // gone.
    RecepteurOffre() { RegisterMessageReceiver(this); }
    ~RecepteurOffre() override { UnregisterMessageReceiver(this); }
    QStringList Rapports;
    // Starts at -1 so that the 0 expected in the test can only come from an offer received.
    int EleveId = -1;
    QObject *Emetteur = nullptr;

protected:
    void customEvent(QEvent *event) override
    {
        if (const TPrintOfferMessage *offre = TPrintOfferMessage::FromEvent(event)) {
            Rapports = offre->Reports;
            EleveId = offre->SelectedId;
            Emetteur = offre->Sender;
        }
    }
};

TEST_F(ImpressionFenetre, OffreEtBulletinsDeLaClasse)
{
    Classe();
    // Set before the window is built; the 14 entries and the title at index 12 checked below hold
    // for these values.
    GlobalParams.COMMENTBUL = false;
    GlobalParams.EV_COMP_1E = true;
    TFrmBulletinEleve f;
    f.Ecole = ecole.get();
    {
        // The block unregisters the receiver before the print requests that follow.
        RecepteurOffre wizard;
        TWindowMessage demande(MSG_IMPRESSION);
        QCoreApplication::sendEvent(&f, &demande);
        ASSERT_EQ(wizard.Rapports.size(), 14);
        EXPECT_EQ(wizard.Rapports.at(0), QStringLiteral("Bulletin scolaire"));
        EXPECT_EQ(wizard.Rapports.at(12), QStringLiteral("Evaluation sommative de décembre (1er degré commun)"));
        EXPECT_EQ(wizard.EleveId, 0);
        EXPECT_EQ(wizard.Emetteur, &f);
    }

    int montre = 0;
    QStringList noms;
    int pages = 0;
    // Receives the preview form and returns a dialog result, so no user has to close anything. It
    // captures the counters above by reference.
    TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
        ++montre;
        // Gathers the pupil's name from each record of each report, in order, so noms also shows
        // the sequence of the print.
        for (const auto &r : apercu.Pages().Rapports())
            for (int i = 0; i < r->Count(); ++i)
                noms << ReportFieldValue(r->Enregistrement(i), QStringLiteral("NOMELEVE"));
        pages = apercu.Apercu() ? apercu.Apercu()->PageCount() : -1;
        EXPECT_EQ(apercu.frPreview1->currentWidget(), apercu.Apercu());
        apercu.resize(1000, 800);
        apercu.show();
        ouverturebulletin::CaptureEcran(apercu, QStringLiteral("apercu_bulletins"));
        // "Imprimer": every page, on the preview's printer (a PDF file here).
        const QString pdf = QDir::temp().filePath(QStringLiteral("quio_apercu_%1.pdf").arg(QCoreApplication::applicationPid()));
        // Removes any leftover, so the header check below reads what this click wrote. The process
        // id in the name keeps simultaneous runs apart.
        QFile::remove(pdf);
        apercu.Apercu()->Printer().setOutputFormat(QPrinter::PdfFormat);
        apercu.Apercu()->Printer().setOutputFileName(pdf);
        // Deliberately set to the current page: finding AllPages after the click proves that the
        // button changes the range itself.
        apercu.Apercu()->Printer().setPrintRange(QPrinter::CurrentPage);
        apercu.ToolButton1->click();
        // This f is the PDF file and hides the window f of the enclosing test.
        QFile f(pdf);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray octets = f.readAll();
        f.close();
        QFile::remove(pdf);
        EXPECT_TRUE(octets.startsWith("%PDF"));
        EXPECT_EQ(apercu.Apercu()->Printer().printRange(), QPrinter::AllPages);
        return int(QDialog::Rejected);
    };
    // Index 0 is "Bulletin scolaire" in the offer above. Students holds one pupil and
    // ClassStudents all three; three names are expected, so this report follows ClassStudents.
    TPrintChoiceMessage choix;
    choix.ReportIndex = 0;
    for (int id : ids)
        choix.ClassStudents << QString::number(id);
    choix.Students << QString::number(ids.at(0));
    QCoreApplication::sendEvent(&f, &choix);
    // Cleared before montre, noms and pages go out of scope, as the lambda refers to them.
    TForm2::CrochetAffichage() = nullptr;
    EXPECT_EQ(montre, 1);
    QStringList attendus;
    for (int id : ids)
        attendus << ecole->GetEleveById(id)->GetNomMajuscule();
    EXPECT_EQ(noms, attendus);
    // Three pupils with one page each.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(EtatProgressionBulletins().Fenetre(), nullptr);

    // The period's comments of a pupil without any: nothing to print.
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    TPrintChoiceMessage liste;
    liste.ReportIndex = 1;
    liste.Students << QString::number(ids.at(0));
    QCoreApplication::sendEvent(&f, &liste);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text,
              QStringLiteral("Il n'y a aucune information à imprimer"));
}

// The print request to the window docked in a teacher's session: a teacher
// who is not a primary teacher gets no offer (the wizard prints nothing), a
// primary teacher gets it.
TEST_F(ImpressionFenetre, SeulLeProfesseurDuFondamentalRecoitLOffre)
{
    ASSERT_FALSE(school.teacherIds.isEmpty());
    const int professeur = school.teacherIds.first();
    // Each turn writes the flag before opening its own session, so the school loaded there carries
    // the new value.
    for (const bool fondamental : {false, true}) {
        SCOPED_TRACE(fondamental ? "fondamental" : "secondaire");
        Sql(QStringLiteral("UPDATE PROFESSEUR SET FLG_FONDAMENTAL = %1 WHERE PROFESSEUR_ID = %2")
                .arg(fondamental ? 1 : 0)
                .arg(professeur));
        std::unique_ptr<TFrmMain> main = OuvreSessionProfesseur(
            QStringLiteral("prof"), professeur, QStringLiteral("Professeur"), QSize(1200, 800));
        ASSERT_EQ(main->ProfesseurId(), professeur);
        ASSERT_TRUE(main->DockModuleForm([](QWidget *parent) { return new TFrmBulletinEleve(parent); }, 1));
        auto *f = qobject_cast<TFrmBulletinEleve *>(main->DockedForm());
        ASSERT_NE(f, nullptr);
        f->show();
        f->InitBulletin(main->Ecole(), false, 0, nullptr, -1, nullptr, true);
        // Confirms that the flag reached the window's own school; otherwise a missing offer would
        // say nothing about the rule under test.
        ASSERT_EQ(f->Ecole->GetProfesseurs()->FindById(professeur)->FLG_FONDAMENTAL, fondamental);

        // A new receiver for each turn, so a null Emetteur means that no offer came in this turn.
        RecepteurOffre wizard;
        TWindowMessage demande(MSG_IMPRESSION);
        QCoreApplication::sendEvent(f, &demande);
        if (fondamental) {
            EXPECT_EQ(wizard.Emetteur, f);
            // value(0) gives an empty string on an empty list, so a missing offer fails the
            // comparison instead of stopping the program.
            EXPECT_EQ(wizard.Rapports.value(0), QStringLiteral("Bulletin scolaire"));
        } else {
            EXPECT_EQ(wizard.Emetteur, nullptr);
            EXPECT_TRUE(wizard.Rapports.isEmpty());
        }
    }
}

} // namespace
