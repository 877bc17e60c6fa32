// The small payment windows docked by their commands in a logged-in
// session: the accounting recap with its two prints, the teacher's
// activity payments, the library recap and its list, the statistics board.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ui/CommandesVuesPaiement.h"
#include "fees/ui/Frm_FraisVisionProf.h"
#include "fees/ui/Frm_MouvementFrais.h"
#include "fees/ui/Frm_RecapitulatifPaiementBiblio.h"
#include "fees/ui/Frm_Statistique.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

namespace {

// Opens four small payment windows through their module commands and checks what they show and
// print. The fixture stores a fee of 40 for two pupils, a cash payment of it by the first, an
// unlinked transfer of 10 by the second and an unbooked bank line of 70, with the clock fixed on
// 15 October 2024. A test opens its session into main, then Commande triggers the button and
// returns the docked form. Prints are caught by VpwApercus, which stands in for the preview, and
// print offers by VpwOffres. The destructor restores the shared clock, parameters, user and
// commands.
constexpr int kAnneeVpw = 2024;

// Takes the offers as the print wizard would.
class VpwOffres : public QObject
{
public:
    QStringList Rapports;
    bool Choix = false;

protected:
    void customEvent(QEvent *event) override
    {
        // FromEvent gives null for other kinds of event, which are then ignored.
        if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
            Rapports = o->Reports;
            // True as soon as the offer asks for at least one further choice, whichever of the
            // five it is.
            Choix = o->ChooseClasses || o->ChooseStudents || o->ChoosePeriod || o->ChooseTeachers ||
                    o->ChooseStaff;
        }
    }
};

// The previews asked while it lives: each one's title and page texts.
struct VpwApercus
{
    // One entry per preview in the order asked, with the texts of all its pages joined in a single
    // list.
    QList<QPair<QString, QStringList>> apercus;
    VpwApercus()
    {
        // The handler keeps a pointer to this object, so the object must stay where it is while
        // previews are asked; the destructor removes the handler before that pointer goes stale.
        SetReportPreviewHandler([this](TReportDocument &document) {
            QStringList textes;
            for (const TReportPage &page : document.Pages())
                textes << page.Texts();
#ifdef QUIO_SCREENSHOT_DIR
            // The first page as drawn, kept beside the window pictures.
            if (!document.Pages().empty()) {
                const TReportPage &page = document.Pages().front();
                QImage image(page.size.toSize(), QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                DrawReportPage(painter, page);
                painter.end();
                QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
                // Static, so the numbering runs on over the tests of one run and a later picture
                // does not overwrite an earlier one.
                static int numero = 0;
                image.save(QStringLiteral(QUIO_SCREENSHOT_DIR "/vues_paiement_%1.png").arg(++numero));
            }
#endif
            apercus.append({document.JobTitle(), textes});
            return true;
        });
    }
    ~VpwApercus()
    {
        SetReportPreviewHandler(nullptr);
    }
};

// Holds the stored school and the session's main window. main stays empty until a test opens its
// session, and Commande and Nom may only be called after that.
class FenetresVuesPaiement : public ::testing::Test
{
protected:
    FenetresVuesPaiement()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnneeVpw});
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        professeur = school.teacherIds.at(0);
        saved = GlobalParams;
        // Fixed before any window is created: the recap takes its first day from it, and the
        // library print its "14h05".
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 15, 14, 5, 0));
        CurrentUser.SessionOuverte = CurrentUser.DroitModification = CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        // Sets all 64 bits of the mask.
        CurrentUser.Autorisation = ~qint64(0);
        TEcole e(QStringLiteral("0"), kAnneeVpw, QString(), false, TDateTime(), std::nullopt, false);
        auto *voyage = new TFrais;
        voyage->LIBELLE = QStringLiteral("Voyage");
        voyage->MONTANT = Currency::FromDouble(40);
        voyage->ANNEE_SCOLAIRE = kAnneeVpw;
        // Ties the fee to the teacher, which is what the teacher's window lists it by.
        voyage->PROF_ID[0] = professeur;
        e.GetAllFrais()->Add(voyage);
        EXPECT_TRUE(e.GetAllFrais()->Save());
        for (int eleve : {a, b}) {
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = eleve;
            r->FRAIS_ID = voyage->Id;
            e.GetFraisEleves()->Add(r);
        }
        EXPECT_TRUE(e.GetFraisEleves()->Save());
        // Adds a payment without saving it; the two calls below are stored together by the single
        // Save after them.
        auto paie = [&](int eleve, int frais, double montant, int type, TDateTime date) {
            auto *m = new TPaiementEleve;
            m->ELEVE_ID = eleve;
            m->FRAIS_ID = frais;
            m->MONTANT = Currency::FromDouble(montant);
            m->TYPE_PAIEMENT = type;
            m->DATE_PAIEMENT = date;
            e.GetPaiementsEleves()->AddWithoutGuard(m);
        };
        // The two payments are chosen to fall apart by day: 40 in cash on the 15th, linked to the
        // fee, and 10 by transfer on the 3rd with fee 0, so linked to none. A recap of the 15th
        // sees only the first, one from the 1st sees both.
        paie(a, voyage->Id, 40, kPaiementFraisLiquide, TDateTime::EncodeDateTime(2024, 10, 15, 9, 0, 0));
        paie(b, 0, 10, kPaiementFraisVirement, TDateTime::EncodeDate(2024, 10, 3));
        EXPECT_TRUE(e.GetPaiementsEleves()->Save());
        // A bank line without any payment, dated on the fixed day, so it counts as unassigned in
        // both recaps.
        TExtraits lignes(kAnneeVpw);
        auto *l = new TExtrait;
        l->DONNEUR_ORDRE = QStringLiteral("Inconnu SA");
        l->MONTANT = Currency::FromDouble(70);
        l->DATE_VIREMENT = TDateTime::EncodeDate(2024, 10, 15);
        lignes.Add(l);
        EXPECT_TRUE(lignes.Save());
        InstallVuesPaiementCommands();
    }
    ~FenetresVuesPaiement() override
    {
        // The windows go before their commands, the clock and the user are put back.
        main.reset();
        for (const char *nom :
             {"btnFraisVisionProf", "btnRecapitulatifPaiementBiblio", "btnStatistique", "btnMouvementFrais"})
            UnregisterModuleCommand(QString::fromUtf8(nom));
        Clock::Reset();
        GlobalParams = saved;
        CurrentUser = TUser();
    }

    // Triggers a command of the module bar and returns the docked form, or null if the button is
    // missing or the form is not a Form. The tab that holds the command must already be on
    // display.
    template <class Form> Form *Commande(const char *nom)
    {
        QAction *commande = main->barModule->findChild<QAction *>(QString::fromUtf8(nom));
        EXPECT_NE(commande, nullptr) << nom;
        if (!commande)
            return nullptr;
        commande->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<Form *>(main->DockedForm());
    }
    QString Nom(int id) const { return main->Ecole()->GetEleveById(id)->GetNomPrenom(); }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    TQuioGlobalParams saved;
    int a = 0, b = 0, professeur = 0;
};

QStringList VpwCellules(const QTreeWidgetItem *item)
{
    QStringList c;
    for (int i = 0; i < item->columnCount(); ++i)
        c << item->text(i);
    return c;
}

TEST_F(FenetresVuesPaiement, AccountingRecapOfTodayThenOfThePeriodAndItsPrints)
{
    // No answer is queued, since the recap and its prints are expected to show no box; the list is
    // checked to be empty further down.
    ScriptedMessageResponder boxes;
    main = OuvreSessionPrincipale(QStringLiteral("COMPTA"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1200, 800));
    auto *f = Commande<TFrmMouvementFrais>("btnMouvementFrais");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Récapitulatif comptable"));
    EXPECT_EQ(f->dtpDebut->date(), QDate(2024, 10, 15));
    // Today: A's trip and the line nobody was booked.
    ASSERT_EQ(f->tvRecap->topLevelItemCount(), 2);
    QTreeWidgetItem *voyage = f->tvRecap->topLevelItem(0);
    // After the label come the cash, the transfers, a further amount that is zero here, and the
    // total of the row.
    EXPECT_EQ(VpwCellules(voyage), (QStringList{"Voyage", "40 €", "0 €", "0 €", "40 €"}));
    ASSERT_EQ(voyage->childCount(), 1);
    EXPECT_EQ(voyage->child(0)->text(0),
              main->Ecole()->GetEleveById(a)->NOM.toUpper() + " " + main->Ecole()->GetEleveById(a)->PRENOM);
    QTreeWidgetItem *banque = f->tvRecap->topLevelItem(1);
    EXPECT_EQ(VpwCellules(banque), (QStringList{"Mouvement non attribué", "0 €", "70 €", "0 €", "70 €"}));
    EXPECT_EQ(banque->background(0).color(), QColor(Qt::red));
    EXPECT_EQ(banque->foreground(0).color(), QColor(Qt::white));
    EXPECT_EQ(VpwCellules(banque->child(0)), (QStringList{"Inconnu SA", "0 €", "70 €", "0 €", "70 €"}));
    // The totals stand in the header of this tree, which has no rows: 40 in cash and 70 by bank
    // make 110.
    EXPECT_EQ(f->tvTotaux->topLevelItemCount(), 0);
    EXPECT_EQ(f->tvTotaux->headerItem()->text(1), QStringLiteral("40 €"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(2), QStringLiteral("70 €"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(4), QStringLiteral("110 €"));

    // The new date takes effect with the click on refresh. The transfer of the 3rd then adds a
    // root of its own between the other two and takes the total from 110 to 120.
    f->dtpDebut->setDate(QDate(2024, 10, 1));
    f->btnRefresh->click();
    ASSERT_EQ(f->tvRecap->topLevelItemCount(), 3);
    EXPECT_EQ(f->tvRecap->topLevelItem(1)->text(0), QStringLiteral("Paiement non lié à un frais"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(4), QStringLiteral("120 €"));

    VpwOffres offres;
    RegisterMessageReceiver(&offres);
    TWindowMessage demande(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &demande);
    // Unregistered at once, as offres is a local object and must not remain listed as a receiver
    // after the test.
    UnregisterMessageReceiver(&offres);
    EXPECT_EQ(offres.Rapports, (QStringList{"Récapitulatif comptable", "Récapitulatif comptable détaillé"}));
    EXPECT_FALSE(offres.Choix);

    VpwApercus apercus;
    // The index follows the order of the offer: 0 is the plain recap, 1 the detailed one.
    for (int rapport : {0, 1}) {
        TPrintChoiceMessage choix;
        choix.ReportIndex = rapport;
        QCoreApplication::sendEvent(f, &choix);
    }
    ASSERT_EQ(apercus.apercus.size(), 2);
    for (const auto &[titre, textes] : apercus.apercus) {
        EXPECT_EQ(titre, QStringLiteral("Récapitulatif des paiements du 01/10/2024 au 15/10/2024"));
        // Either text will do because this loop covers both prints: one may show the payer, the
        // other only the heading of the group.
        EXPECT_TRUE(textes.contains(QStringLiteral("Inconnu SA")) ||
                    textes.contains(QStringLiteral("Mouvement non attribué")))
            << textes.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_TRUE(apercus.apercus[0].second.contains(QStringLiteral("120 €")));
    EXPECT_TRUE(apercus.apercus[1].second.contains(QStringLiteral("Donneur d'ordre")));
    EXPECT_TRUE(apercus.apercus[1].second.contains(Nom(a)));
    // No stored payment belongs to another year, so the detailed print leaves that section out.
    EXPECT_FALSE(
        apercus.apercus[1].second.contains(QStringLiteral("Paiement attribué a une autre année scolaire")));
    EXPECT_TRUE(boxes.Shown().isEmpty());
#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    f->tvRecap->expandAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/recap_comptable.png")));
#endif
    // Another year shown: the recap is cleared, then made of that year's
    // payments and lines, of which there are none.
    main->ChangeAnnee(kAnneeVpw - 1);
    // Right after the change of year the list is empty and the total is blank; only the refresh
    // turns it into "0 €". The two states differ, so both are checked.
    EXPECT_EQ(f->tvRecap->topLevelItemCount(), 0);
    EXPECT_EQ(f->tvTotaux->headerItem()->text(4), QString());
    f->btnRefresh->click();
    EXPECT_EQ(f->tvRecap->topLevelItemCount(), 0);
    EXPECT_EQ(f->tvTotaux->headerItem()->text(4), QStringLiteral("0 €"));
}

TEST_F(FenetresVuesPaiement, TeacherSeesWhoPaidHisActivities)
{
    // Opened as the teacher the fee is tied to; the command is looked up in that teacher's bar.
    main =
        OuvreSessionProfesseur(QStringLiteral("PROF"), professeur, QStringLiteral("Prof"), QSize(1000, 700));
    auto *f = Commande<TFrmFraisVisionProf>("btnFraisVisionProf");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->tvFrais->topLevelItemCount(), 1);
    QTreeWidgetItem *voyage = f->tvFrais->topLevelItem(0);
    EXPECT_EQ(voyage->text(0), QStringLiteral("Voyage"));
    EXPECT_TRUE(voyage->font(0).bold());
    const QColor rouge(255, 102, 125), vert(215, 255, 215);
    // The fee's own row is red although one of its two pupils has paid.
    EXPECT_EQ(voyage->background(2).color(), rouge);
    ASSERT_EQ(voyage->childCount(), 2);
    struct Ligne
    {
        int eleve;
        QString etat;
        QColor couleur;
    };
    // The second pupil's 10 was paid without a fee, so it does not count towards the trip and the
    // state remains "Non payé".
    const Ligne attendues[] = {{a, QStringLiteral("En ordre"), vert}, {b, QStringLiteral("Non payé"), rouge}};
    for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem *l = voyage->child(i);
        EXPECT_EQ(l->text(0), Nom(attendues[i].eleve));
        EXPECT_EQ(l->text(1), main->Ecole()->GetEleveById(attendues[i].eleve)->Classe->GetLibelle());
        EXPECT_EQ(l->text(2), attendues[i].etat);
        EXPECT_EQ(l->background(2).color(), attendues[i].couleur);
        // Only the state cell is coloured; the name stays on white.
        EXPECT_EQ(l->background(0).color(), QColor(Qt::white));
    }
    // Another year shown: its fees, none here; nothing of the freed year.
    main->ChangeAnnee(kAnneeVpw - 1);
    EXPECT_EQ(f->tvFrais->topLevelItemCount(), 0);
}

TEST_F(FenetresVuesPaiement, LibraryRecapBuiltAtEachOpeningAndPrinted)
{
    // Everyone is marked as paid first and two pupils are then reset, so exactly two remain
    // whatever the size of the school. In the other order the second update would mark them all as
    // paid.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = '1'"));
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = NULL, REMARQUE_PAIEMENT = 'Rappel envoyé' "
                           "WHERE ELEVE_ID IN (%1, %2)")
                .arg(a)
                .arg(b));
    ScriptedMessageResponder boxes;
    main = OuvreSessionPrincipale(QStringLiteral("BIBLIO"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Prêt du livre")), QSize(1000, 700));
    // Opened twice to show that the list is built afresh: rows added to the earlier ones would
    // make 4 instead of 2.
    for (int fois = 0; fois < 2; ++fois) {
        auto *f = Commande<TFrmRecapitulatifPaiementBiblio>("btnRecapitulatifPaiementBiblio");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->LstImpaye->topLevelItemCount(), 2);
        EXPECT_EQ(f->lblRecapImpaye->text(), QStringLiteral("2 élèves ne sont pas en ordre de paiement !"));
    }
    auto *f = qobject_cast<TFrmRecapitulatifPaiementBiblio *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LstImpaye->topLevelItem(0)->text(2), QStringLiteral("Rappel envoyé"));

    VpwApercus apercus;
    // This window answers the print request with the preview itself; no offer or choice comes in
    // between.
    TWindowMessage demande(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &demande);
    ASSERT_EQ(apercus.apercus.size(), 1);
    EXPECT_EQ(apercus.apercus[0].first, QStringLiteral("Liste des élèves non en ordre de paiement"));
    const QStringList &textes = apercus.apercus[0].second;
    EXPECT_TRUE(textes.contains(QStringLiteral("Situation au mardi 15 octobre 2024 à 14h05")))
        << textes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textes.contains(f->LstImpaye->topLevelItem(1)->text(0)));
    EXPECT_TRUE(textes.contains(QStringLiteral("Rappel envoyé")));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(FenetresVuesPaiement, StatisticsBoardSplitsItsColumn)
{
    main = OuvreSessionPrincipale(QStringLiteral("DIRECT"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Direction")), QSize(1000, 700));
    auto *f = Commande<TFrmStatistique>("btnStatistique");
    ASSERT_NE(f, nullptr);
    // Gives the layout another round of events before the sizes are read.
    QCoreApplication::processEvents();
    const int h = f->height();
    // Rules out a form that has not been laid out, for which the halves below would prove little.
    ASSERT_GT(h, 100);
    EXPECT_EQ(f->tileSMS->geometry(), QRect(0, 0, 225, h / 2));
    // The second tile takes what the first leaves, so an odd height loses no pixel: 601 gives 300
    // and 301.
    EXPECT_EQ(f->tileCourriers->geometry(), QRect(0, h / 2, 225, h - h / 2));
}

} // namespace
