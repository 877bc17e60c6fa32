// The two meal money recaps docked from the meals tab of a logged-in user:
// the global recap with its ticked rows printed, and the accounting recap
// with its kiosk column, site filter, totals, prints and the year change.

#include "core/base/Messages.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_RecapComptableRepas.h"
#include "meals/ui/Frm_RecapGlobalRepas.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Opens the two recap windows from the meals tab and compares their rows, totals and printed pages
// with a small set of meals, payments and one bank movement saved beforehand. The fixture saves
// the data and installs the two commands; Ouvre then opens the main window, triggers a command and
// returns the docked form. Print requests go in as window messages, and come back as an offer
// caught by a receiver or a preview caught by a handler. Data saved after a window is open is seen
// once the school's meal data is released and the form is shown again.
struct RecapsRepasFenetreSchemas
{
    RecapsRepasFenetreSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
    }
};

// The offers of 6027, as the print wizard takes them.
class RecapsRepasOffres : public QObject
{
public:
    // Holds the latest offer: a new one replaces the list rather than adding to it.
    QStringList Rapports;

protected:
    void customEvent(QEvent *event) override
    {
        if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event))
            Rapports = o->Reports;
    }
};

// The previews asked while it lives: each one's page texts.
struct RecapsRepasApercus
{
    // One entry per preview, in the order they were asked for, with the texts of all its pages
    // joined in one list.
    QList<QStringList> textes;
    RecapsRepasApercus()
    {
        // The lambda keeps a pointer to this object, so the object must stay where it was built,
        // and the destructor has to remove the handler.
        SetReportPreviewHandler([this](TReportDocument &document) {
            QStringList t;
            for (const TReportPage &page : document.Pages())
                t << page.Texts();
            textes << t;
#ifdef QUIO_SCREENSHOT_DIR
            // The first page as drawn, kept beside the window pictures.
            if (!document.Pages().empty()) {
                const TReportPage &page = document.Pages().front();
                QImage image(page.size.toSize(), QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                DrawReportPage(painter, page);
                // The painter is ended before the image is saved.
                painter.end();
                QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
                // Counts across the whole test run and not per object, so a later test does not
                // overwrite the pictures of an earlier one.
                static int numero = 0;
                image.save(QStringLiteral(QUIO_SCREENSHOT_DIR "/recaps_repas_%1.png").arg(++numero));
            }
#endif
            return true;
        });
    }
    ~RecapsRepasApercus() { SetReportPreviewHandler(nullptr); }
};

// Gives a whole row as one list, so that a single comparison covers its label, counts and amounts.
// Hidden columns are included.
QStringList RecapsRepasCellules(const QTreeWidgetItem *item)
{
    QStringList c;
    for (int i = 0; i < item->columnCount(); ++i)
        c << item->text(i);
    return c;
}

} // namespace

// The schema base comes first so that its registrations are done when RepasAnneeDb is constructed.
class FenetresRecapsRepas : private RecapsRepasFenetreSchemas, public RepasAnneeDb
{
protected:
    FenetresRecapsRepas()
    {
        GlobalParams.V_REPAS.clear();
        GlobalParams.FLG_LIMITA = false;
        {
            // This school is loaded just to pick the pupils and is released at the end of the
            // block. Ids are kept rather than pointers, because the window works on a school of
            // its own.
            auto ecole = LoadYear();
            a = PupilOfClass(*ecole, 'P')->ELEVE_ID;
            b = PupilOfClass(*ecole, '1')->ELEVE_ID;
            siteB = ecole->GetEleveById(b)->GetEtude().CODE_IMPLANTATION;
        }
        // A fixed day, and the one the global recap is expected to open on, so the data below
        // falls in its default period.
        const TDateTime aujourdhui = Day(2025, 1, 15);
        TRepasEleves repasAnnee(kYear, false);
        // A meal belongs to a pupil or to a staff member, and the other id is 0.
        auto meal = [&](int eleve, int personnel, int centimes) {
            auto *r = new TRepasEleve;
            r->ELEVE_ID = eleve;
            r->PERSONNEL_ID = personnel;
            r->REPAS_TYPE_ID = repas.id;
            r->DATE_REPAS = aujourdhui;
            r->COUT = Cents(centimes);
            repasAnnee.Add(r);
        };
        // Two pupil meals at 3,50 € make the "x 2" and "7  €" of the global recap; the staff meal
        // at no cost makes its free meal row.
        meal(a, 0, 350);
        meal(b, 0, 350);
        meal(0, school.staffIds[0], 0);
        // EXPECT is used because the ASSERT macros return from the function and do not compile in
        // a constructor.
        EXPECT_TRUE(repasAnnee.Save());

        TExtraits extraits(kYear);
        // A bank movement of 70 € tied to no pupil or staff member, which is what puts it in the
        // unassigned row of the accounting recap.
        auto *e = new TExtrait;
        e->DONNEUR_ORDRE = QStringLiteral("Inconnu SA");
        e->DATE_VIREMENT = aujourdhui;
        e->MONTANT = Cents(7000);
        extraits.Add(e);
        EXPECT_TRUE(extraits.Save());

        TRepasPaiements paiements(kYear);
        // The type picks the column of the accounting recap: type 0 goes to the first amount and
        // type 1 to the second.
        auto paie = [&](int eleve, int personnel, int type, int centimes) {
            auto *p = new TRepasPaiement;
            p->ELEVE_ID = eleve;
            p->PERSONNEL_ID = personnel;
            p->TYPE_PAIEMENT = type;
            p->MONTANT = Cents(centimes);
            // The fraction is a part of the day, 0.4 being 09:36. A recap for the day must count
            // payments with a time, not just those at midnight.
            p->DATE_PAIEMENT = aujourdhui + 0.4;
            p->AJOUTER_PAR = QStringLiteral("SECR");
            paiements.AddSansControle(p);
        };
        paie(a, 0, 0, 1000);
        paie(b, 0, 1, 2000);
        paie(0, school.staffIds[0], 0, 1500);
        EXPECT_TRUE(paiements.Save());
        InstallRecapGlobalRepasCommand();
        InstallRecapComptableRepasCommand();
    }
    ~FenetresRecapsRepas() override
    {
        // The window goes before the commands it was opened with, and the user is reset last.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnRecapGlobalRepas"));
        UnregisterModuleCommand(QStringLiteral("btnRecapComptableRepas"));
        CurrentUser = TUser();
    }

    // Opens the main window on the first call and reuses it afterwards. Returns null when the
    // button is missing or when the docked form is not of the type asked for, so callers check the
    // result before using it.
    template <class Form> Form *Ouvre(const char *commande, const char *libelle)
    {
        if (!main)
            main = OuvreSessionPrincipale(QStringLiteral("COMPTA"), (1 << 15) - 1,
                                          ModuleIndex(QStringLiteral("Repas")), QSize(1200, 800));
        auto *action = main->barModule->findChild<QAction *>(QString::fromLatin1(commande));
        EXPECT_NE(action, nullptr);
        // An explicit return, since an ASSERT cannot be used in a function that returns a value.
        if (!action)
            return nullptr;
        EXPECT_EQ(action->text(), QString::fromUtf8(libelle));
        action->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<Form *>(main->DockedForm());
    }

    // Reads the window's school, so it can be called only after Ouvre has created the window.
    QString Nom(int eleveId) const { return main->Ecole()->GetEleveById(eleveId)->GetNomPrenom(); }

    int a = 0, b = 0;
    QString siteB;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetresRecapsRepas, GlobalRecapOfTodayTicksAndPrints)
{
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    auto *f = Ouvre<TFrmRecapGlobalRepas>("btnRecapGlobalRepas", "Statistique Globale des repas");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->dtpDebut->date(), QDate(2025, 1, 15));
    ASSERT_EQ(f->tvGlobal->topLevelItemCount(), 2);
    QTreeWidgetItem *repas = f->tvGlobal->topLevelItem(0);
    QTreeWidgetItem *argent = f->tvGlobal->topLevelItem(1);
    EXPECT_EQ(repas->text(0), QStringLiteral("Statistiques des repas"));
    ASSERT_EQ(repas->childCount(), 6);
    ASSERT_EQ(argent->childCount(), 12);
    EXPECT_EQ(RecapsRepasCellules(repas->child(0)),
              (QStringList{"Repas consommés par les élèves", "x 2", "7  €"}));
    EXPECT_EQ(RecapsRepasCellules(repas->child(4)), (QStringList{"Repas gratuits pour le personnel", "x 1", "0  €"}));
    // The parents' 10 € and 20 €; the 15 € paid by the staff member is not part of this row.
    EXPECT_EQ(RecapsRepasCellules(argent->child(0)), (QStringList{"Montants payés par les parents", "x 2", "30  €"}));

    // Nothing ticked: the warning, no preview.
    RecapsRepasApercus apercus;
    TWindowMessage demande(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &demande);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Aucune informations sélectionnée."));
    EXPECT_TRUE(apercus.textes.isEmpty());

    // A group gives its state to its rows; the ticked rows print.
    argent->setCheckState(0, Qt::Checked);
    // The last row shows that the tick reached the end of the group, and the row of the other
    // group shows that it went no further.
    EXPECT_EQ(argent->child(11)->checkState(0), Qt::Checked);
    EXPECT_EQ(repas->child(0)->checkState(0), Qt::Unchecked);
    QCoreApplication::sendEvent(f, &demande);
    ASSERT_EQ(apercus.textes.size(), 1);
    const QStringList &textes = apercus.textes[0];
    // The list is matched on whole texts, so the label and the amount have to be drawn as separate
    // cells.
    EXPECT_TRUE(textes.contains(QStringLiteral("Montants payés par les parents"))) << textes.join('|').toStdString();
    EXPECT_TRUE(textes.contains(QStringLiteral("30  €")));
    EXPECT_FALSE(textes.contains(QStringLiteral("Repas consommés par les élèves")));
    EXPECT_TRUE(textes.contains(QStringLiteral("Du mercredi 15 janvier"))) << textes.join('|').toStdString();
    EXPECT_TRUE(textes.contains(QStringLiteral("Total"))); // every column on the page
    f->btnSelectNoneClick();
    EXPECT_EQ(argent->child(3)->checkState(0), Qt::Unchecked);
    f->btnSelectAllClick();
    // A row of the other group this time, as the button covers both.
    EXPECT_EQ(repas->child(5)->checkState(0), Qt::Checked);

    // Another year shown: the window takes it (no meals there) and never the
    // released one.
    main->ChangeAnnee(kYear - 1);
    ASSERT_EQ(f->tvGlobal->topLevelItemCount(), 2);
    EXPECT_EQ(f->tvGlobal->topLevelItem(0)->child(0)->text(1), QStringLiteral("x 0"));
}

TEST_F(FenetresRecapsRepas, AccountingRecapColumnsSiteAndPrints)
{
    // No answer is scripted: this test expects no message box, which is checked once the prints
    // are done.
    ScriptedMessageResponder boxes;
    auto *f = Ouvre<TFrmRecapComptableRepas>("btnRecapComptableRepas", "Récapitulatif Comptable");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Récapitulatif comptable"));
    // isVisibleTo asks whether the button would show if the form did, so the result does not
    // depend on the form being on screen.
    EXPECT_FALSE(f->btnRefresh->isVisibleTo(f));
    // No kiosk payment in the year: the kiosk columns are hidden.
    EXPECT_TRUE(f->tvRecap->isColumnHidden(3));
    EXPECT_TRUE(f->tvTotaux->isColumnHidden(3));
    ASSERT_EQ(f->tvRecap->topLevelItemCount(), 3);
    QTreeWidgetItem *eleves = f->tvRecap->topLevelItem(0);
    // The hidden kiosk column still has its text, so the fourth cell is "0 €" and the row keeps
    // six cells.
    EXPECT_EQ(RecapsRepasCellules(eleves), (QStringList{"Élèves", "10 €", "20 €", "0 €", "0 €", "30 €"}));
    ASSERT_EQ(eleves->childCount(), 2);
    EXPECT_EQ(eleves->child(0)->text(0), Nom(a));
    EXPECT_EQ(RecapsRepasCellules(f->tvRecap->topLevelItem(1)),
              (QStringList{"Personnels", "15 €", "0 €", "0 €", "0 €", "15 €"}));
    QTreeWidgetItem *banque = f->tvRecap->topLevelItem(2);
    EXPECT_EQ(RecapsRepasCellules(banque),
              (QStringList{"Mouvements non attribués", "0 €", "70 €", "0 €", "0 €", "70 €"}));
    EXPECT_EQ(banque->foreground(0).color(), QColor(Qt::red));
    // The totals are written in the header of the second tree: 10 + 15 = 25 in the first column,
    // 20 + 70 = 90 in the second, 115 overall.
    EXPECT_EQ(f->tvTotaux->headerItem()->text(1), QStringLiteral("25 €"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(2), QStringLiteral("90 €"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(5), QStringLiteral("115 €"));

    // A site limits the pupils only.
    int index = -1;
    // Looks for the entry of pupil b's site. An entry may have no site behind it, hence the null
    // test, and the match is expected after the first entry.
    for (int i = 0; i < f->cmbImplantation->count(); ++i)
        if (const TImplantation *s = ComboImplantation(f->cmbImplantation, i); s && s->CODE_IMPLANTATION == siteB)
            index = i;
    ASSERT_GE(index, 1);
    f->cmbImplantation->setCurrentIndex(index);
    // Qt sends activated for a choice made by the user and not for setCurrentIndex, so it is
    // emitted by hand to make the form apply the filter.
    Q_EMIT f->cmbImplantation->activated(index);
    ASSERT_EQ(f->tvRecap->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(f->tvRecap->topLevelItem(0)->child(0)->text(0), Nom(b));
    // The staff and bank rows remain, since neither is filtered by site.
    EXPECT_EQ(f->tvRecap->topLevelItemCount(), 3);

    RecapsRepasOffres offres;
    RegisterMessageReceiver(&offres);
    TWindowMessage demande(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &demande);
    UnregisterMessageReceiver(&offres);
    EXPECT_EQ(offres.Rapports, (QStringList{"Récapitulatif comptable", "Récapitulatif comptable détaillé"}));
    RecapsRepasApercus apercus;
    // The numbers are positions in the list of reports offered above, so the first preview is the
    // short recap and the second the detailed one.
    for (int rapport : {0, 1}) {
        TPrintChoiceMessage choix;
        choix.ReportIndex = rapport;
        QCoreApplication::sendEvent(f, &choix);
    }
    ASSERT_EQ(apercus.textes.size(), 2);
    EXPECT_TRUE(apercus.textes[0].contains(QStringLiteral("Récapitulatif des paiements relatifs aux repas")))
        << apercus.textes[0].join('|').toStdString();
    EXPECT_TRUE(apercus.textes[0].contains(QStringLiteral("Personnels")));
    EXPECT_TRUE(apercus.textes[1].contains(QStringLiteral("Paiements des élèves (Repas)")))
        << apercus.textes[1].join('|').toStdString();
    // The site filter is still on, so pupil b is the one looked for in the detailed print.
    EXPECT_TRUE(apercus.textes[1].contains(Nom(b)));
    EXPECT_TRUE(apercus.textes[1].contains(QStringLiteral("Inconnu SA")));
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // A kiosk payment of the year shows the column at the next show.
    {
        TRepasPaiements paiements(kYear);
        auto *p = new TRepasPaiement;
        p->ELEVE_ID = a;
        p->TYPE_PAIEMENT = kPaiementRepasBorne;
        p->MONTANT = Cents(500);
        p->DATE_PAIEMENT = Day(2025, 1, 15);
        paiements.AddSansControle(p);
        ASSERT_TRUE(paiements.Save());
    }
    // The order matters: the held meal data is dropped first, so that the recompute in FormShow
    // reads the kiosk payment just saved.
    main->Ecole()->ReleaseRepas();
    f->FormShow();
    EXPECT_FALSE(f->tvRecap->isColumnHidden(3));
    // Pupil a's 10 € counts again beside b's 20 €, so showing the form has put it back on all
    // sites. With the kiosk's 5 € the row makes 35 €, and the overall total goes from 115 € to 120
    // €.
    EXPECT_EQ(RecapsRepasCellules(f->tvRecap->topLevelItem(0)),
              (QStringList{"Élèves", "10 €", "20 €", "5 €", "0 €", "35 €"}));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(3), QStringLiteral("5 €"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(5), QStringLiteral("120 €"));
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    // Lets the pending repaints run before the window is captured.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QStringLiteral("/tmp/shots/recap-repas.png")));

    // Another year: recomputed on that year, whose pupils paid nothing; the
    // staff member who paid today is listed, with that year's sums (none).
    main->ChangeAnnee(kYear - 1);
    ASSERT_EQ(f->tvRecap->topLevelItemCount(), 1);
    EXPECT_EQ(RecapsRepasCellules(f->tvRecap->topLevelItem(0)),
              (QStringList{"Personnels", "0 €", "0 €", "0 €", "0 €", "0 €"}));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(5), QStringLiteral("0 €"));
}
