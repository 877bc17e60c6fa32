// The counter sales window docked from the meals tab of a logged-in user on
// the small demo school (groups, cashiers, filters, the recap printed on
// 6026, no counter customer), and the kiosk meal repair opened from the
// hidden "Debug" menu.

#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/ui/Frm_AchatDirectStat.h"
#include "kiosks/ui/Frm_RecupRepasBorne.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A base class rather than a call in the fixture's constructor: bases are built in the order they
// are listed, so the tables are registered before RepasAnneeDb is constructed.
struct AdsfSchemas
{
    AdsfSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
    }
};

// The default of four stops before the sales grid's hidden fifth column; the repair grid is read
// with seven.
QStringList AdsfCellules(const QTreeWidgetItem *item, int colonnes = 4)
{
    QStringList c;
    for (int i = 0; i < colonnes; ++i)
        c << item->text(i);
    return c;
}

// The previews asked while it lives: each one's page texts.
struct AdsfApercus
{
    // One entry per preview asked, so the size of the list also counts the previews.
    QList<QStringList> textes;
    AdsfApercus()
    {
        SetReportPreviewHandler([this](TReportDocument &document) {
            QStringList t;
            for (const TReportPage &page : document.Pages())
                t << page.Texts();
            textes << t;
            return true;
        });
    }
    // The handler captures this object, so it must be removed before the object goes.
    ~AdsfApercus() { SetReportPreviewHandler(nullptr); }
};

} // namespace

// Each test starts from six counter sales, written before a window exists. Ouvre docks the sales
// window; the repair test calls Session and goes through the menu itself. The main window is
// created on demand, so a test can still change the database before the first of these calls.
class FenetreAchatDirect : private AdsfSchemas, public RepasAnneeDb
{
protected:
    FenetreAchatDirect()
    {
        GlobalParams.V_REPAS.clear();
        client = school.directPurchaseStaffId;
        // Takes the first three staff who are neither archived nor the counter customer, in list
        // order: a, b, then premierType. Zero means not found yet, so the school must have at
        // least three such people.
        for (int id : school.staffIds) {
            if (id == school.archivedStaffId || id == client)
                continue;
            if (!a)
                a = id;
            else if (!b)
                b = id;
            else if (!premierType)
                premierType = id;
        }
        // The staff of the first kind are no cashiers.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET TYPE_PERSONNEL = 1 WHERE PERSONNEL_ID = %1")
                    .arg(premierType));
        // Sets the kind of both sellers explicitly, so their place in the cashier list does not
        // depend on the demo data.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET TYPE_PERSONNEL = 0 WHERE PERSONNEL_ID IN (%1, %2)")
                    .arg(a)
                    .arg(b));
        TRepasEleves lignes(kYear, false);
        // A counter sale is a meal row whose eater is the counter customer; the person who sold it
        // is kept apart in ACHAT_BY_ID. The price is given in cents.
        auto vente = [&](int caissier, int type, int centimes, TDateTime jour) {
            auto *r = new TRepasEleve;
            r->PERSONNEL_ID = client;
            r->ACHAT_BY_ID = caissier;
            r->REPAS_TYPE_ID = type;
            r->DATE_REPAS = jour;
            r->COUT = Cents(centimes);
            lignes.Add(r);
        };
        const TDateTime aujourdhui = Day(2025, 1, 15);
        // The five sales of the 15th add up to 3 x 2,50 + 3,00 + 2,80 = 13,30 €. The hot meal at
        // 3,00 € has the same type as the others but another price, which must give it a group of
        // its own. The sandwich of the 10th counts only once a test moves the start of the period
        // back.
        vente(a, repas.id, 250, aujourdhui);
        vente(a, repas.id, 250, aujourdhui);
        vente(b, repas.id, 250, aujourdhui);
        vente(b, repas.id, 300, aujourdhui);
        vente(b, sandwich.id, 280, aujourdhui);
        vente(a, sandwich.id, 280, Day(2025, 1, 10));
        EXPECT_TRUE(lignes.Save());
        InstallAchatsDirectsCommands();
    }
    ~FenetreAchatDirect() override
    {
        // The window goes first, while the commands, the user and the database of the base class
        // still exist. Commands and CurrentUser are global and would otherwise carry over into the
        // next test.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnAchatDirectStat"));
        UnregisterDebugMenuCommand(QStringLiteral("mnuRecupRepasBorne"));
        CurrentUser = TUser();
    }

    // Does nothing when the main window is already open, so a test may call it before Ouvre or
    // instead of it.
    void Session()
    {
        if (!main)
            main = OuvreSessionPrincipale(QStringLiteral("COMPTA"), (1 << 15) - 1,
                                          ModuleIndex(QStringLiteral("Repas")), QSize(1200, 800));
    }

    // Null when the command is not found or another kind of window is docked, so callers assert on
    // the result. The check inside is an EXPECT with a return because ASSERT macros work only in
    // functions returning void.
    TFrmAchatDirectStat *Ouvre()
    {
        Session();
        auto *action = main->barModule->findChild<QAction *>(QStringLiteral("btnAchatDirectStat"));
        EXPECT_NE(action, nullptr);
        if (!action)
            return nullptr;
        EXPECT_EQ(action->text(), QStringLiteral("Ventes de fabrications techniques"));
        action->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmAchatDirectStat *>(main->DockedForm());
    }

    // Needs Session first, as the staff come from the main window's school, and an id that exists
    // there.
    QString Nom(int id) const
    {
        const TPersonnel *p = main->Ecole()->GetPersonnels()->GetById(id);
        return p->Nom + QLatin1Char(' ') + p->Prenom;
    }

    // Picks an entry as a user would. QComboBox emits activated only for a user's choice, not for
    // setCurrentIndex, so the signal is sent by hand.
    static void Choisit(QComboBox *liste, const QVariant &donnee)
    {
        const int index = liste->findData(donnee);
        // A failure here leaves this helper only; the calling test goes on with the old choice.
        ASSERT_GE(index, 0);
        liste->setCurrentIndex(index);
        Q_EMIT liste->activated(index);
    }

    int client = 0, a = 0, b = 0, premierType = 0;
    std::unique_ptr<TFrmMain> main;
};

// Follows one set of sales through the grouping, the detail per cashier and then the filters, each
// step starting from the filters the previous one left.
TEST_F(FenetreAchatDirect, TodaysSalesByTypeAndPriceThenByCashier)
{
    TFrmAchatDirectStat *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Gestionnaire des repas pris par des personnes extérieures"));
    EXPECT_EQ(f->dtpDebut->date(), QDate(2025, 1, 15));
    EXPECT_EQ(f->dtpFin->date(), QDate(2025, 1, 15));
    EXPECT_EQ(f->cmbTypeRepas->itemText(0), QStringLiteral("Tous les repas"));
    // One entry more than the school's meal types, for "Tous les repas".
    EXPECT_EQ(f->cmbTypeRepas->count(), 1 + main->Ecole()->GetTypesRepas()->Count());
    // The cashiers: neither the counter customer nor the staff of the first kind.
    EXPECT_EQ(f->cmbPersonnel->itemText(0), QStringLiteral("Tous le personnel"));
    // findData gives -1 for an absent value, so a negative index means the person is not offered.
    EXPECT_LT(f->cmbPersonnel->findData(client), 0);
    EXPECT_GE(f->cmbPersonnel->findData(a), 0);
    EXPECT_GE(f->cmbPersonnel->findData(b), 0);
    EXPECT_LT(f->cmbPersonnel->findData(premierType), 0);
    // Nor the nursery and primary teachers.
    const int fondamental =
        FirstValue(QStringLiteral(
                       "SELECT MIN(P.PERSONNEL_ID) FROM PERSONNEL P JOIN PERSONNEL_TYPE T ON "
                       "T.PERSONNEL_TYPE_ID = P.TYPE_PERSONNEL WHERE UPPER(T.LIBELLE) LIKE '%FONDAMENTAL%'"))
            .toInt();
    // Without such a teacher the query gives no value, read as 0, and the next check would pass
    // without proving anything.
    ASSERT_GT(fondamental, 0);
    EXPECT_LT(f->cmbPersonnel->findData(fondamental), 0);
    EXPECT_EQ(f->cmbPersonnel->itemText(f->cmbPersonnel->findData(a)), Nom(a));

    // Five sales make three groups, one per pair of meal type and price; the first joins two sales
    // by a and one by b.
    ASSERT_EQ(f->tvRepas->topLevelItemCount(), 3);
    EXPECT_EQ(AdsfCellules(f->tvRepas->topLevelItem(0)),
              (QStringList{"Repas chaud", "2,50 €", "3", "7,50 €"}));
    EXPECT_EQ(AdsfCellules(f->tvRepas->topLevelItem(1)),
              (QStringList{"Repas chaud", "3,00 €", "1", "3,00 €"}));
    EXPECT_EQ(AdsfCellules(f->tvRepas->topLevelItem(2)), (QStringList{"Sandwich", "2,80 €", "1", "2,80 €"}));
    EXPECT_TRUE(f->tvRepas->isColumnHidden(4));
    // The hidden column holds the price without its euro sign.
    EXPECT_EQ(f->tvRepas->topLevelItem(0)->text(4), QStringLiteral("2,50"));
    EXPECT_EQ(f->tvRepas->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(f->TotalText(), QStringLiteral("13,30 €"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(0), QStringLiteral("Total"));

    // The detail splits the first group by seller: a sold 2 for 5,00 € and b sold 1 for 2,50 €,
    // which together give the group's 3 and 7,50 €.
    f->btnDetail->click();
    QTreeWidgetItem *groupe = f->tvRepas->topLevelItem(0);
    ASSERT_EQ(groupe->childCount(), 2);
    EXPECT_EQ(AdsfCellules(groupe->child(0)),
              (QStringList{QStringLiteral("Ajouté par : ") + Nom(a), QString(), "2", "5,00 €"}));
    EXPECT_EQ(AdsfCellules(groupe->child(1)),
              (QStringList{QStringLiteral("Ajouté par : ") + Nom(b), QString(), "1", "2,50 €"}));

#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmAchatDirectStat.png")));
#endif

    // One cashier, one meal type, then the whole period.
    Choisit(f->cmbPersonnel, a);
    // On the 15th a sold just the two hot meals at 2,50 €; the sandwich a sold is from the 10th.
    ASSERT_EQ(f->tvRepas->topLevelItemCount(), 1);
    EXPECT_EQ(AdsfCellules(f->tvRepas->topLevelItem(0)),
              (QStringList{"Repas chaud", "2,50 €", "2", "5,00 €"}));
    EXPECT_EQ(f->TotalText(), QStringLiteral("5,00 €"));
    // The entry carrying 0 lifts the cashier filter, so the sandwiches of both sellers can be
    // counted next.
    Choisit(f->cmbPersonnel, 0);
    Choisit(f->cmbTypeRepas, sandwich.id);
    // From the 10th to the 15th there are two sandwiches, one by each seller: 2 x 2,80 = 5,60 €.
    // Unlike activated, the date field's change signal is also sent for a date set by code.
    f->dtpDebut->setDate(QDate(2025, 1, 10));
    ASSERT_EQ(f->tvRepas->topLevelItemCount(), 1);
    EXPECT_EQ(AdsfCellules(f->tvRepas->topLevelItem(0)), (QStringList{"Sandwich", "2,80 €", "2", "5,60 €"}));
    EXPECT_EQ(f->TotalText(), QStringLiteral("5,60 €"));
    // A start after the end lists nothing.
    f->dtpDebut->setDate(QDate(2025, 1, 16));
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), 0);
    EXPECT_EQ(f->TotalText(), QStringLiteral("0,00 €"));
}

// Builds the recap directly to examine its page, then asks for it by window message to check that
// route as well.
TEST_F(FenetreAchatDirect, TheRecapPrintsTheGridAndItsTotalOn6026)
{
    TFrmAchatDirectStat *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->btnDetail->click();
    // Counted before the recap is built, since building it works on this same grid and must leave
    // it as it was.
    const int lignes = f->tvRepas->topLevelItemCount();

    std::unique_ptr<TRapport> rapport = f->BuildRecap();
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), lignes); // the total's two lines are gone again
    ASSERT_TRUE(rapport->Report().Prepare()) << qPrintable(rapport->Report().ErrorText());
    ASSERT_EQ(rapport->Report().Pages().size(), 1u);
    const TReportPage &page = rapport->Report().Pages().front();
    const QStringList textes = page.Texts();
    for (const char *attendu : {"Récapitulatif du 15/01/2025 au 15/01/2025", "Année Scolaire 2024 - 2025",
                                "Libellé", "P.U", "Quantité", "Total", "Repas chaud", "2,50 €", "13,30 €"})
        EXPECT_TRUE(textes.contains(QString::fromUtf8(attendu)))
            << attendu << " | " << qPrintable(textes.join('|'));
    // The cashier lines are printed because the detail was opened above.
    EXPECT_TRUE(textes.contains(QStringLiteral("Ajouté par : ") + Nom(b)));
    EXPECT_FALSE(textes.contains(QStringLiteral("montant")));
    EXPECT_FALSE(textes.contains(QStringLiteral("2,50"))); // the hidden column is not printed
    // Three groups, four cashier lines, the blank line and the total: odd lines shaded.
    int grises = 0, blanches = 0;
    for (const TPageItem &item : page.items)
        if (item.viewName.startsWith(QLatin1String("Ombre")) && item.fill.isValid()) {
            if (item.fill == QColor(0xF0, 0xF0, 0xF0))
                ++grises;
            else if (item.fill == QColor(Qt::white))
                ++blanches;
        }
    // The four cashier lines are a and b under 2,50 €, then b under 3,00 € and b under the
    // sandwich. Just the presence of both shades is checked, not how many items carry each.
    EXPECT_GT(grises, 0);
    EXPECT_GT(blanches, 0);

    // The main window's print button reaches the window as 6026.
    AdsfApercus apercus;
    // Can live on the stack because sendEvent delivers it before returning; postEvent would take
    // ownership of it. The preview is therefore already recorded when the next line counts it.
    TWindowMessage demande(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &demande);
    ASSERT_EQ(apercus.textes.size(), 1);
    EXPECT_TRUE(apercus.textes[0].contains(QStringLiteral("13,30 €")));
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), lignes);
}

// The sales rows are still in the database here; what is missing is the person marked as counter
// customer, without whom none of them may be listed.
TEST_F(FenetreAchatDirect, WithoutACounterCustomerTheWindowWarnsAndListsNothing)
{
    // Must come before Ouvre, as the window gives its warning while it opens. The responder has to
    // be in place by then too, to answer the box.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET FLG_ACHAT_DIRECT = 0"));
    ScriptedMessageResponder reponses({MessageAnswer::Ok});
    TFrmAchatDirectStat *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_EQ(reponses.Shown().at(0).text, QStringLiteral("Le mode caisse enregistreuse n'est pas activé"));
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), 0);
    EXPECT_EQ(f->TotalText(), QStringLiteral("0,00 €"));
}

// Takes a movement file through the whole repair: reading, pairing with the stored rows, recording
// the missing meal, then a cancelled file choice.
TEST_F(FenetreAchatDirect, TheDebugMenuRepairPairsListsAndRecords)
{
    Session();
    QAction *entree = main->mnuDebug->findChild<QAction *>(QStringLiteral("mnuRecupRepasBorne"));
    ASSERT_NE(entree, nullptr);
    EXPECT_EQ(entree->text(), QStringLiteral("RecupRepasBorne"));
    // findChild goes by ownership alone; this checks that the entry is really in the menu.
    EXPECT_TRUE(main->mnuDebug->actions().contains(entree));
    entree->trigger();
    QCoreApplication::processEvents();
    auto *f = qobject_cast<TFrmRecupRepasBorne *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->dtpDate->date(), QDate(2025, 1, 15));
    QStringList titres;
    for (int c = 0; c < f->tvRepas->columnCount(); ++c)
        titres << f->tvRepas->headerItem()->text(c);
    EXPECT_EQ(titres, (QStringList{"Existe", "ID", "idEleve", "TypeRepas", "Cout", "Date", "Heure"}));
    EXPECT_EQ(f->BitBtn1->text(), QStringLiteral("Ouvrir votre fichier de mouvements"));
    EXPECT_EQ(f->btnEtape2->text(), QStringLiteral("Mémoriser les mouvements"));

    // One pupil's meal reached the database; the file holds it twice and a bad line.
    const int eleve = school.studentIds.first();
    {
        // Saved after the window has opened, so the rows it read for the day do not include this
        // one yet.
        TRepasEleves repasAnnee(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->REPAS_TYPE_ID = repas.id;
        r->DATE_REPAS = Day(2025, 1, 15);
        r->COUT = repas.montant;
        repasAnnee.Add(r);
        ASSERT_TRUE(repasAnnee.Save());
    }
    // Setting the date already shown would emit no change signal, so the date goes to the 14th and
    // back.
    f->dtpDate->setDate(QDate(2025, 1, 14));
    f->dtpDate->setDate(QDate(2025, 1, 15)); // the day's rows read again
    QTemporaryDir dir;
    const QString fichier = dir.filePath(QStringLiteral("mouvements.csv"));
    {
        // The inner block closes the file, and so writes out its buffer, before the window reads
        // it.
        QFile out(fichier);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QString l = QStringLiteral("%1;%2;3,50;15/01/25;12:00:00\r\n").arg(eleve).arg(repas.id);
        out.write(("idEleve;TypeRepas;Cout;Date;Heure\r\n" + l + l +
                   QStringLiteral("%1;%2;3,50;14/01/25;12:00\r\n").arg(eleve).arg(repas.id) +
                   QStringLiteral("%1;%2;trois;15/01/25;12:00\r\n").arg(eleve).arg(repas.id))
                      .toLatin1());
    }
    {
        ScriptedMessageResponder reponses({MessageAnswer::Ok});
        // Stands in for the file dialog, which would wait for a user.
        f->SetChoixFichier([&](QWidget *) { return fichier; });
        f->BitBtn1Click();
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_TRUE(reponses.Shown().at(0).text.contains(
            QStringLiteral("Fichier « mouvements.csv », ligne 5 : le coût « trois » n'est pas un montant")))
            << reponses.Shown().at(0).text.toStdString();
    }
    // Three of the four movement lines are listed; the bad one is left out without stopping the
    // others.
    ASSERT_EQ(f->tvRepas->topLevelItemCount(), 3);
    EXPECT_EQ(f->lblCount->text(), QStringLiteral("3"));
    // A stored row pairs with one movement at most. The single row in the database answers for the
    // first of the two identical lines, which gets its ID, while the second stays without status
    // or ID and counts as missing.
    EXPECT_EQ(f->tvRepas->topLevelItem(0)->text(0), QStringLiteral("Oui"));
    EXPECT_FALSE(f->tvRepas->topLevelItem(0)->text(1).isEmpty());
    EXPECT_EQ(AdsfCellules(f->tvRepas->topLevelItem(1), 7),
              (QStringList{QString(), QString(), QString::number(eleve), QString::number(repas.id), "3,50",
                           "15/01/25", "12:00:00"}));
    EXPECT_EQ(f->tvRepas->topLevelItem(2)->text(0), QStringLiteral("Autre jour : non enregistré"));

    {
        // Of the three movements the first is already stored and the third belongs to another day,
        // so one meal is recorded.
        ScriptedMessageResponder reponses({MessageAnswer::Ok});
        f->btnEtape2Click();
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown().at(0).text, QStringLiteral("Terminer : 1 repas enregistré(s)."));
    }
    // The row saved by the test plus the one just recorded make two; the movement of the 14th has
    // written nothing.
    EXPECT_EQ(Stored(false, eleve, Day(2025, 1, 15)).size(), 2);
    EXPECT_EQ(Stored(false, eleve, Day(2025, 1, 14)).size(), 0);
    EXPECT_EQ(f->tvRepas->topLevelItem(1)->text(0), QStringLiteral("Enregistré"));

    // No file chosen: the list is paired again, nothing added.
    f->SetChoixFichier([](QWidget *) { return QString(); });
    f->BitBtn1Click();
    // Still three: the movements read earlier are kept, and pairing again does not list them
    // twice.
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), 3);
}
