// The childcare accounting recap docked from the childcare tab: today's
// rows and totals, the red row of the lines nobody claims, a site, other
// dates, the print offer and both prints, and the year change.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "childcare/PaiementsGarderieExtraits.h"
#include "childcare/ui/Frm_RecapComptableGarderie.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Handed to YearDb as a function, so that the tables the SQL inserts below write to are part of
// the test database.
void FrcgtSchema()
{
    RegisterDocumentsSchema();
    RegisterAbsencesSchema();
    RegisterFeesSchema();
    RegisterChildcareSchema();
}

// Keeps the titles of the last print offer. It does not register itself: the test does so around
// the one message it sends.
class FrcgtOffres : public QObject
{
public:
    QStringList Rapports;

protected:
    void customEvent(QEvent *event) override
    {
        if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event))
            Rapports = o->Reports;
    }
};

// Gives all the texts of a row from left to right, so that a whole row can be compared at once. It
// serves header items too, which is where the totals are shown.
QStringList FrcgtCellules(const QTreeWidgetItem *item)
{
    QStringList c;
    for (int i = 0; i < item->columnCount(); ++i)
        c << item->text(i);
    return c;
}

// Today, 15 October 2024: A pays 10 € cash and 20 € by a bank line, B (of
// another site when the school has one) 7 € cash; a line of 50 € nobody
// claims, one of 15 € booked on last year's account.
class FenetreRecapGarderie : public YearDb
{
protected:
    FenetreRecapGarderie() : YearDb({60, 0, kYear}, &FrcgtSchema)
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.PRJ_GARDERI = true;
        GlobalParams.FLG_LIMITA = false;
        // 0.4 of a day is 09:36. With the clock fixed, the window's default dates always fall on
        // the day of the seeded payments.
        Clock::SetFixed(Day(kYear, 10, 15) + 0.4);
        InstallChildcarePaiementsExtraits();
        const auto ecole = Load();
        QList<int> presents;
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            // Pupils who have left and the one who changes class are passed over, so that each
            // pupil used has one plain site to compare.
            if (e && !e->FlgSortie && id != school.classChangerId)
                presents << id;
        }
        a = presents.value(0);
        b = presents.value(1);
        siteA = ecole->GetEleveById(a)->GetEtude().CODE_IMPLANTATION;
        // Looks for a pupil of another site. There is no break, so the last one found is kept; in
        // a school with one site, the second pupil stays.
        for (int id : presents)
            if (ecole->GetEleveById(id)->GetEtude().CODE_IMPLANTATION != siteA)
                b = id;
        // Worked out from the pupil really kept, and it decides later how many rows the site
        // filter must leave.
        memeSite = ecole->GetEleveById(b)->GetEtude().CODE_IMPLANTATION == siteA;
        nomA = ecole->GetEleveById(a)->GetNomPrenom();
        nomB = ecole->GetEleveById(b)->GetNomPrenom();
        const TDateTime jour = Day(kYear, 10, 15);
        Ligne(1, "Parent A", 20, jour);
        Ligne(2, "Dupont & Fils", 50, jour);
        Ligne(3, "Parent B", 15, jour);
        Paie(a, 10, 0, kYear, 0);
        Paie(a, 20, 1, kYear, 1);
        Paie(b, 7, 0, kYear, 0);
        // Same day and a real bank line, but the earlier school year: this is what makes the row
        // for another year and keeps the 15 € out of the pupils' group.
        Paie(b, 15, 1, kYear - 1, 3);
        // Registered before Ouvre builds the main window, which must find the command's button on
        // its tab.
        InstallRecapComptableGarderieCommand();
    }
    ~FenetreRecapGarderie() override
    {
        // The window is closed before the command and the childcare payments entry installed by
        // the constructor are withdrawn.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnRecapComptableGarderie"));
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
    }

    // Writes a payment straight into the table, which allows a school year other than the one
    // loaded. The zeros mark it as neither a refund nor a transfer, and an extrait of 0 means no
    // bank line.
    void Paie(int eleveId, int euros, int type, int annee, int extrait)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, "
            "EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "MODULE_TYPE_TRANSFERT) VALUES (:i, :e, :m, :t, :d, :x, :a, 0, 0, 0, 0)"));
        // Ids count up from 900001, so payments never share one.
        q.ParamByName(QStringLiteral("i")).SetAsInteger(900000 + ++m_id);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        // A raw Currency counts ten-thousandths: 10 € becomes 100000. The cast comes first so that
        // the product is computed in 64 bits.
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(Currency::FromRaw(std::int64_t(euros) * 10000));
        q.ParamByName(QStringLiteral("t")).SetAsInteger(type);
        // 0.3 of a day is 07:12. The payments carry a time, so the recap must take in the whole
        // day and not just midnight.
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(kYear, 10, 15) + 0.3);
        q.ParamByName(QStringLiteral("x")).SetAsInteger(extrait);
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        q.ExecSQL();
    }
    // The id is chosen by the caller, because payments name the bank line they come from by that
    // number.
    static void Ligne(int id, const char *donneur, int euros, TDateTime jour)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, "
                                   "ANNEE_SCOLAIRE, NUM_COMPTE) VALUES (:i, :n, :d, :m, :a, 'BE01')"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("n")).SetAsString(QString::fromUtf8(donneur));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(Currency::FromRaw(std::int64_t(euros) * 10000));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ExecSQL();
    }

    TFrmRecapComptableGarderie *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Garderie")),
                                      QSize(1300, 800));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnRecapComptableGarderie"));
        EXPECT_NE(commande, nullptr);
        // Returns null after the recorded failure, since EXPECT goes on and the pointer would be
        // used next. The caller's assertion then ends the test.
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Récapitulatif Comptable"));
        commande->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmRecapComptableGarderie *>(main->DockedForm());
    }

    int a = 0, b = 0;
    QString siteA, nomA, nomB;
    bool memeSite = true; // the school has one site
    std::unique_ptr<TFrmMain> main;

private:
    // Initialised before the constructor's body runs, so Paie can already count with it there.
    int m_id = 0;
};

} // namespace

TEST_F(FenetreRecapGarderie, TodaysRecapSiteDatesPrintsAndYearChange)
{
    // Both ids are 0 when the school offers too few pupils, and nothing below would make sense
    // then.
    ASSERT_TRUE(a && b);
    // No answer is scripted: the whole run must go without a message box, which is checked after
    // the prints and again at the end.
    ScriptedMessageResponder boxes;
    TFrmRecapComptableGarderie *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // Both dates start on the fixed day, so the recap opens on today alone.
    EXPECT_EQ(f->dtpDebut->date(), QDate(kYear, 10, 15));
    EXPECT_EQ(f->dtpFin->date(), QDate(kYear, 10, 15));
    EXPECT_EQ(f->cmbImplantation->itemText(0), QStringLiteral("Toutes les implantations"));
    EXPECT_EQ(f->cmbImplantation->currentIndex(), 0);
    const QStringList titres{QStringLiteral("Libellé"), QStringLiteral("Total espèces"),
                             QStringLiteral("Total virement"), QStringLiteral("Tot. tran. mod."),
                             QStringLiteral("Total")};
    EXPECT_EQ(FrcgtCellules(f->tvRecap->headerItem()), titres);

    ASSERT_EQ(f->tvRecap->topLevelItemCount(), 3);
    QTreeWidgetItem *eleves = f->tvRecap->topLevelItem(0);
    // Cash is 10 + 7 = 17, the bank line brings 20, together 37 €. The 15 € of the other year is
    // not counted here.
    EXPECT_EQ(FrcgtCellules(eleves), (QStringList{"Élèves", "17 €", "20 €", "0 €", "37 €"}));
    EXPECT_TRUE(eleves->isExpanded());
    ASSERT_EQ(eleves->childCount(), 2);
    QStringList noms{eleves->child(0)->text(0), eleves->child(1)->text(0)};
    // Both lists are sorted so that the check is on who is listed and not on the order of the
    // rows.
    noms.sort();
    QStringList attendus{nomA, nomB};
    attendus.sort();
    EXPECT_EQ(noms, attendus);
    QTreeWidgetItem *banque = f->tvRecap->topLevelItem(1);
    // The transfer column is blank here and not "0 €".
    EXPECT_EQ(FrcgtCellules(banque), (QStringList{"Mouvement non attribué", "0 €", "50 €", "", "50 €"}));
    EXPECT_EQ(banque->foreground(0).color(), QColor(Qt::red));
    ASSERT_EQ(banque->childCount(), 1);
    EXPECT_EQ(FrcgtCellules(banque->child(0)), (QStringList{"Dupont & Fils", "0 €", "50 €", "", "50 €"}));
    EXPECT_EQ(FrcgtCellules(f->tvRecap->topLevelItem(2)),
              (QStringList{"Paiement attribué a une autre année scolaire", "0 €", "15 €", "0 €", "15 €"}));
    // Bank: 20 + 50 + 15 = 85. With the 17 in cash the total is 102 €, so the unclaimed line and
    // the other year's payment count in it.
    EXPECT_EQ(FrcgtCellules(f->tvTotaux->headerItem()), (QStringList{"Total", "17 €", "85 €", "", "102 €"}));

    // A site limits the pupils only.
    int index = -1;
    // Entry 0 stands for all sites, so the site wanted must be found at 1 or later. The pointer is
    // tested before use because an entry may have no site behind it.
    for (int i = 0; i < f->cmbImplantation->count(); ++i)
        if (const TImplantation *s = ComboImplantation(f->cmbImplantation, i); s && s->CODE_IMPLANTATION == siteA)
            index = i;
    ASSERT_GE(index, 1);
    f->cmbImplantation->setCurrentIndex(index);
    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    Q_EMIT f->cmbImplantation->activated(index);
    EXPECT_EQ(f->Implantation(), siteA);
    ASSERT_GE(f->tvRecap->topLevelItemCount(), 1);
    EXPECT_EQ(f->tvRecap->topLevelItem(0)->child(0)->text(0), nomA);
    // With two sites only the first pupil remains; with a single one the filter changes nothing.
    EXPECT_EQ(f->tvRecap->topLevelItem(0)->childCount(), memeSite ? 2 : 1);
    f->cmbImplantation->setCurrentIndex(0);
    Q_EMIT f->cmbImplantation->activated(0);
    EXPECT_EQ(f->Implantation(), QString());

    // A day where nothing happened: an empty tree, zero totals.
    f->dtpDebut->setDate(QDate(kYear, 10, 16));
    f->dtpFin->setDate(QDate(kYear, 10, 16));
    // Setting a date from code does not end an edit. One signal after both dates are set refreshes
    // the recap on the new range.
    Q_EMIT f->dtpFin->editingFinished();
    EXPECT_EQ(f->tvRecap->topLevelItemCount(), 0);
    EXPECT_EQ(FrcgtCellules(f->tvTotaux->headerItem()), (QStringList{"Total", "0 €", "0 €", "", "0 €"}));
    // Only the start moves back. The end stays on the 16th, so the range takes in the 15th again
    // and gives the dates expected in the print title.
    f->dtpDebut->setDate(QDate(kYear, 10, 1));
    Q_EMIT f->dtpDebut->editingFinished();
    ASSERT_EQ(f->tvRecap->topLevelItemCount(), 3);

    // The offer, then both prints.
    FrcgtOffres offres;
    RegisterMessageReceiver(&offres);
    TWindowMessage demande(MSG_IMPRESSION);
    // Sent to the form alone; the offer comes back through the registered receivers.
    QCoreApplication::sendEvent(f, &demande);
    UnregisterMessageReceiver(&offres);
    EXPECT_EQ(offres.Rapports, (QStringList{"Récapitulatif comptable", "Récapitulatif comptable détaillé"}));
    QList<QStringList> apercus;
    QStringList titresApercus;
    // Takes the place of the preview and keeps the texts and title of each document. It holds
    // references to local lists, so it must be removed before they go out of scope.
    SetReportPreviewHandler([&](TReportDocument &document) {
        QStringList t;
        for (const TReportPage &page : document.Pages())
            t << page.Texts();
        apercus << t;
        titresApercus << document.JobTitle();
        return true;
    });
    for (int rapport : {0, 1}) {
        TPrintChoiceMessage choix;
        // The index follows the order of the offer: 0 is the summary, 1 the detailed recap.
        choix.ReportIndex = rapport;
        QCoreApplication::sendEvent(f, &choix);
    }
    SetReportPreviewHandler(nullptr);
    ASSERT_EQ(apercus.size(), 2);
    EXPECT_EQ(titresApercus.value(0), QStringLiteral("Récapitulatif des paiements du 01/10/2024 au 16/10/2024"));
    // All texts are joined so that one search covers every page. The bar keeps neighbouring texts
    // from running together into a false match.
    const QString resume = apercus[0].join(QLatin1Char('|'));
    EXPECT_TRUE(resume.contains(QStringLiteral("Récapitulatif des paiements relatifs à la garderie"))) << resume.toStdString();
    EXPECT_TRUE(resume.contains(QStringLiteral("Paiement attribué a une autre année scolaire"))) << resume.toStdString();
    EXPECT_TRUE(resume.contains(QStringLiteral("102 €")));
    const QString detail = apercus[1].join(QLatin1Char('|'));
    EXPECT_TRUE(detail.contains(QStringLiteral("Paiements des élèves"))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(nomA));
    EXPECT_TRUE(detail.contains(QStringLiteral("Dupont & Fils")));
    // The detailed print lists pupils and unclaimed lines but leaves out the row for the other
    // school year, which the summary does show.
    EXPECT_FALSE(detail.contains(QStringLiteral("Paiement attribué a une autre année scolaire")));
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // Another year: taken with its lines, never a pupil of the former one.
    main->ChangeAnnee(kYear - 1);
    // The form must hold the newly loaded school at once, as the former one is no longer the main
    // window's.
    EXPECT_EQ(f->Ecole(), main->Ecole());
    // Looks at whatever groups remain; an empty tree passes as well.
    for (int i = 0; i < f->tvRecap->topLevelItemCount(); ++i)
        EXPECT_NE(f->tvRecap->topLevelItem(i)->text(0), QStringLiteral("Élèves"));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}
