// The pupil meal account docked from the meals tab of a logged-in user: the
// version check, the pupil it follows and forgets with the year, the detail
// panels, the outside body's balance and flag, billing every meal, and who
// may give which command.

#include "core/Droits.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/ui/PopupButton97.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/CompteRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "meals/ui/Frm_CompteRepas.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Google Test fixture and tests that drive the real main window against a database seeded for one
// school year. The fixture's constructor stores one restaurant, three meals, a bank extract and
// four payments for two pupils, then installs the toolbar command. A test calls Ouvre to trigger
// that command and get the docked form, then Selectionne to pick a pupil in the main tree, and
// reads the form's rows, labels and grids. Rights, version parameter and command actions are
// global state, so the constructor and destructor reset what the tests change.
struct FenetreCompteRepasSchemas
{
    FenetreCompteRepasSchemas()
    {
        RegisterFeesSchema();
        RegisterKiosksSchema();
    }
};

// The schema struct comes first in the base list because bases are constructed in that order: the
// tables are registered before the constructor of RepasAnneeDb runs.
class FenetreCompteRepas : private FenetreCompteRepasSchemas, public RepasAnneeDb
{
protected:
    FenetreCompteRepas()
    {
        // The version test leaves "999.0" in this global and the destructor does not touch it, so
        // each fixture starts by emptying it.
        GlobalParams.V_REPAS.clear();
        cpas = AddType("Repas organisme", kTypeRepasRepas, 0, 400, true);
        {
            // Only the ids leave this block. The main window has its own TEcole, and Selectionne
            // looks the pupils up there again by id.
            auto ecole = LoadYear();
            a = PupilOfClass(*ecole, 'P')->ELEVE_ID;
            b = PupilOfClass(*ecole, '1')->ELEVE_ID;
        }
        TAllRestaurant restos;
        auto *resto = new TRestaurant;
        resto->LIBELLE = QStringLiteral("Réfectoire du haut");
        restos.AddRestaurant(resto);
        // Saved before the meals are built, because each of them copies resto->Id.
        EXPECT_TRUE(restos.Save());

        TRepasEleves repasAnnee(kYear, false);
        auto meal = [&](int type, TDateTime jour, int centimes, bool facturer, bool reservation, bool pris) {
            auto *r = new TRepasEleve;
            r->ELEVE_ID = a;
            r->REPAS_TYPE_ID = type;
            r->DATE_REPAS = jour;
            r->COUT = Cents(centimes);
            r->FLG_FACTURER = facturer;
            r->FLG_RESERVATION = reservation;
            r->FLG_REPAS_PRIS = pris;
            // The restaurant's id goes into BORNE_ID; the detail panel test expects its LIBELLE
            // back from it.
            r->BORNE_ID = resto->Id;
            r->CODE_USER = QStringLiteral("LMV");
            r->TYPE_SUPPLEMENT[0] = crudites.id;
            repasAnnee.Add(r);
        };
        // One meal each in September, October and January, all for the first pupil: 350 + 280 +
        // 400 = 1030 cents. Only the October one is unbilled, and it is reserved but not taken.
        // Tests address these rows by index, so dates and order matter.
        meal(repas.id, Day(2024, 9, 12), 350, true, false, true);
        meal(sandwich.id, Day(2024, 10, 3), 280, false, true, false);
        meal(cpas.id, Day(2025, 1, 14), 400, true, false, true);
        EXPECT_TRUE(repasAnnee.Save());

        TExtraits extraits(kYear);
        auto *e = new TExtrait;
        e->DONNEUR_ORDRE = QStringLiteral("Dupont Marc");
        e->NUM_CPT_DONNEUR = QStringLiteral("BE68539007547034");
        e->COMMUNICATION = QStringLiteral("+++099/0000/00101+++");
        e->DATE_VIREMENT = Day(2024, 9, 30);
        e->MONTANT = Cents(3000);
        e->TRANSACTION_REF = QStringLiteral("REF-7");
        extraits.Add(e);
        // The extract must be saved before the payments, since the transfer below stores e->Id.
        EXPECT_TRUE(extraits.Save());

        TRepasPaiements paiements(kYear);
        auto paie = [&](int eleve, int type, int centimes, bool remb, bool org, int extrait) {
            auto *p = new TRepasPaiement;
            p->ELEVE_ID = eleve;
            p->TYPE_PAIEMENT = type;
            p->MONTANT = Cents(centimes);
            p->DATE_PAIEMENT = Day(2024, 10, 1);
            p->FLG_REMBOURSEMENT = remb;
            p->FLG_CPAS = org;
            p->EXTRAIT_ID = extrait;
            p->AJOUTER_PAR = QStringLiteral("SECR");
            paiements.AddSansControle(p);
        };
        // For the first pupil the sum is 2000 + 3000 - 500 = 4500 cents, the refund being stored
        // as a negative amount. Only the 3000 transfer is flagged for the outside body and linked
        // to the extract. The second pupil has a single transfer of 1000 and no meal.
        paie(a, 0, 2000, false, false, 0);
        paie(a, 1, 3000, false, true, e->Id);
        paie(a, 0, -500, true, false, 0);
        paie(b, 1, 1000, false, false, 0);
        EXPECT_TRUE(paiements.Save());
        InstallCompteRepasCommand();
    }
    // The window goes first, while the command, the user and the database base class still exist;
    // left to member destruction, it would outlive the resets below. The actions are static and
    // hold lambdas that capture locals of the finished test by reference, so they are replaced
    // with null.
    ~FenetreCompteRepas() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCompteIndividuelRepas"));
        for (TCommandeCompteRepas c :
             {TCommandeCompteRepas::AjouterRepas, TCommandeCompteRepas::AjouterPaiement,
              TCommandeCompteRepas::AjouterRemboursement})
            TFrmCompteRepas::SetActionCompteRepas(c, nullptr);
        CurrentUser = TUser();
    }

    // Opens the session on the first call and reuses it afterwards, which lets a test set globals
    // before the window exists. Returns null when the toolbar has no such action.
    QAction *Commande()
    {
        if (!main)
            main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                          ModuleIndex(QStringLiteral("Repas")), QSize(1400, 900));
        return main->barModule->findChild<QAction *>(QStringLiteral("btnCompteIndividuelRepas"));
    }

    TFrmCompteRepas *Ouvre()
    {
        QAction *commande = Commande();
        // EXPECT with an explicit return, because the ASSERT macros only compile in functions
        // returning void.
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_EQ(commande->text(), QStringLiteral("Compte individuel repas de l'élève"));
        commande->trigger();
        QCoreApplication::processEvents();
        // Set after the session and the form are open, so that nothing done while opening them can
        // overwrite these rights.
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteRepasUtilisateur = true;
        // Gives null if another form, or none, is docked; callers assert on it before going on.
        return qobject_cast<TFrmCompteRepas *>(main->DockedForm());
    }

    void Selectionne(int eleveId)
    {
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        // Nodes are matched by pointer with the pupil of the main window's own TEcole. The test on
        // e keeps an unknown id from matching a node whose pupil is null as well.
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (e && NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                main->tvArbreItmChange(*it);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "pupil not in the tree";
    }

    // Searches the whole tree, parents before children. The counter drops only on a row whose text
    // matches, so occurrence 1 returns the second match; null if there are too few.
    static QTreeWidgetItem *Ligne(TFrmCompteRepas &f, const QString &libelle, int occurrence = 0)
    {
        for (QTreeWidgetItemIterator it(f.tvRepas); *it; ++it)
            if ((*it)->text(0) == libelle && occurrence-- == 0)
                return *it;
        return nullptr;
    }

    // Keeps the rows exactly two levels below the meals section, which skips the month rows
    // between them. The list follows tree order: index 0 is September, 1 October, 2 January.
    static QList<QTreeWidgetItem *> LignesRepas(TFrmCompteRepas &f)
    {
        QList<QTreeWidgetItem *> l;
        for (QTreeWidgetItemIterator it(f.tvRepas); *it; ++it)
            if ((*it)->parent() && (*it)->parent()->parent() &&
                (*it)->parent()->parent()->text(0) == kSectionCommandesRepas)
                l << *it;
        return l;
    }

    TypeFixture cpas;
    int a = 0, b = 0;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetreCompteRepas, AnOlderProgramIsRefusedTheWindow)
{
    GlobalParams.V_REPAS = QStringLiteral("999.0");
    QAction *commande = Commande();
    ASSERT_NE(commande, nullptr);
    // Created once the session is open, so the single box counted below comes from the trigger.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    commande->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown().at(0).text.startsWith(
        QStringLiteral("Votre version d'Quio est obsolète pour le module repas.")));
    EXPECT_EQ(qobject_cast<TFrmCompteRepas *>(main->DockedForm()), nullptr);
}

TEST_F(FenetreCompteRepas, FollowsThePupilAndForgetsHimWithTheYear)
{
    // Lives through the whole test: the count of one further down also shows that opening,
    // selecting and changing year raised no box.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Compte individuel repas de l'élève"));
    EXPECT_EQ(f->Ecole(), main->Ecole());
    ASSERT_NE(f->Restaurants(), nullptr);
    EXPECT_TRUE(f->tvRepas->isColumnHidden(4));
    EXPECT_TRUE(f->panModeAjout->isHidden());

    Selectionne(a);
    ASSERT_EQ(f->Eleve(), main->Ecole()->GetEleveById(a));
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), kLignesReserveCompteRepas);
    ASSERT_NE(Ligne(*f, kSectionPaiementsRepas), nullptr);
    ASSERT_NE(Ligne(*f, QStringLiteral("Octobre")), nullptr);
    ASSERT_NE(Ligne(*f, kSectionRemboursementsRepas), nullptr);
    // 45 paid, 10,30 eaten.
    EXPECT_EQ(f->tvTotaux->headerItem()->text(0), QStringLiteral("Balance annuelle"));
    EXPECT_EQ(f->tvTotaux->headerItem()->text(2), FormatAmount(Cents(4500 - 1030)));
    EXPECT_TRUE(f->tvSoldeFacturer->isHidden());
    // Colours and the mark of a reservation not collected.
    const QList<QTreeWidgetItem *> repasLignes = LignesRepas(*f);
    ASSERT_EQ(repasLignes.size(), 3);
    // Row 0 is billed and row 1 is not, hence two colours.
    EXPECT_NE(repasLignes[0]->foreground(0).color(), repasLignes[1]->foreground(0).color());
    // Exactly one of the two rows has an icon; the next check settles that it is row 1, the
    // uncollected reservation.
    EXPECT_FALSE(repasLignes[0]->icon(0).isNull() == repasLignes[1]->icon(0).isNull());
    EXPECT_FALSE(repasLignes[1]->icon(0).isNull());

    TEcole *autreAnnee = main->Ecole();
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kYear);
    // Sent to the form alone, so the main window keeps its school, and the form must end up on
    // that same one. sendEvent is synchronous and does not take ownership, which allows an event
    // on the stack.
    QCoreApplication::sendEvent(f, &annee);
    EXPECT_EQ(f->Eleve(), nullptr);
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), 0);
    EXPECT_EQ(f->Ecole(), autreAnnee);
    bool lance = false;
    TFrmCompteRepas::SetActionCompteRepas(TCommandeCompteRepas::AjouterRepas,
                                          [&](TFrmCompteRepas &) { lance = true; });
    f->PopupButton972Click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un élève."));
    EXPECT_FALSE(lance);
    f->btnRefreshClick(); // nothing to refresh
    EXPECT_EQ(f->tvRepas->topLevelItemCount(), 0);
}

TEST_F(FenetreCompteRepas, DetailPanelsOfAPaymentAndAMeal)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);

    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Virement")));
    EXPECT_FALSE(f->panDetail->isHidden());
    EXPECT_TRUE(f->panDetailRepas->isHidden());
    EXPECT_EQ(f->lblDonneurOrdre->text(), QStringLiteral("Dupont Marc"));
    EXPECT_EQ(f->lblReferenceVirement->text(), QStringLiteral("REF-7"));
    EXPECT_EQ(f->lblMontant->text(), QStringLiteral("30 €"));
    EXPECT_TRUE(f->rbOui->isHidden()); // no outside body

    // A payment with no extract hides the panel and must also empty its labels, or the previous
    // transfer's payer would linger.
    f->tvRepas->setCurrentItem(Ligne(*f, QStringLiteral("Paiement liquide")));
    EXPECT_TRUE(f->panDetail->isHidden());
    EXPECT_TRUE(f->lblDonneurOrdre->text().isEmpty());

    f->tvRepas->setCurrentItem(LignesRepas(*f).at(1));
    EXPECT_FALSE(f->panDetailRepas->isHidden());
    // The meal stores the user code "LMV"; the panel shows the user's name.
    EXPECT_EQ(f->lblAjoutePar->text(), QStringLiteral("Lumeval"));
    EXPECT_EQ(f->lblReservation->text(), QStringLiteral("Oui"));
    EXPECT_EQ(f->lblRepasConsomme->text(), QStringLiteral("Non"));
    EXPECT_EQ(f->lblRestaurant->text(), QStringLiteral("Réfectoire du haut"));
    ASSERT_EQ(f->lstSupplementsDetail->count(), 1);
    EXPECT_EQ(f->lstSupplementsDetail->item(0)->text(), QStringLiteral("Crudités"));

    f->tvRepas->setCurrentItem(Ligne(*f, kSectionPaiementsRepas));
    EXPECT_TRUE(f->panDetail->isHidden());
    EXPECT_TRUE(f->panDetailRepas->isHidden());

    // Selected again so that the meal panel is open in the screenshot.
    f->tvRepas->setCurrentItem(LignesRepas(*f).at(1));
    // No date nor amount is cut.
    for (QTreeWidgetItemIterator it(f->tvRepas); *it; ++it)
        for (int c : {1, 2})
            EXPECT_GT(f->tvRepas->columnWidth(c), f->tvRepas->fontMetrics().horizontalAdvance((*it)->text(c)))
                << (*it)->text(c).toStdString();
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/compte-repas.png"));
}

TEST_F(FenetreCompteRepas, OutsideBodyBalanceFlagAndBillingAll)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // Set in memory on the window's own pupil, and before the selection, which is when the form
    // fills its grids.
    main->Ecole()->GetEleveById(a)->FlgOrganisme = true;
    Selectionne(a);
    EXPECT_FALSE(f->tvSoldeFacturer->isHidden());
    EXPECT_FALSE(f->btnAction->isHidden());
    // The body paid 30 and was billed the 4,00 meal of its type.
    EXPECT_EQ(f->tvSoldeFacturer->headerItem()->text(2), FormatAmount(Cents(2600)));
    // The body's balance is taken out of the pupil's: 4500 - 1030 - 2600 = 870 cents.
    EXPECT_EQ(f->tvTotaux->headerItem()->text(2), FormatAmount(Cents(4500 - 1030 - 2600)));

    QTreeWidgetItem *virement = Ligne(*f, QStringLiteral("Virement"));
    // Reference colour, shared by a transfer credited to the body and by billed meals.
    const QColor vert = virement->foreground(0).color();
    f->tvRepas->setCurrentItem(virement);
    ASSERT_FALSE(f->rbOui->isHidden());
    EXPECT_TRUE(f->rbOui->isChecked());
    // Toggling the button writes to the database at once, with no separate save, as the query
    // below checks.
    f->rbNon->setChecked(true);
    const int id = f->PaiementSelectionne()->Id;
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT FLG_CPAS FROM REPAS_PAIEMENT WHERE REPAS_PAIEMENT_ID = %1").arg(id))
            .toInt(),
        0);
    EXPECT_NE(virement->foreground(0).color(), vert);
    // Without the 3000 transfer only the billed 400 meal remains on the body's side: 0 - 400.
    EXPECT_EQ(f->tvSoldeFacturer->headerItem()->text(2), FormatAmount(Cents(-400)));

    f->miNonFacturerTous->trigger();
    for (QTreeWidgetItem *r : LignesRepas(*f))
        EXPECT_NE(r->foreground(0).color(), vert);
    // With no meal billed, the 400 goes too and the balance is zero.
    EXPECT_EQ(f->tvSoldeFacturer->headerItem()->text(2), FormatAmount(Cents(0)));
    f->miFacturerTous->trigger();
    // Covers the October meal as well, which was unbilled at the start.
    for (QTreeWidgetItem *r : LignesRepas(*f))
        EXPECT_EQ(r->foreground(0).color(), vert);

    // The next pupil has no outside body: its grid goes, the button stays.
    Selectionne(b);
    EXPECT_TRUE(f->tvSoldeFacturer->isHidden());
    EXPECT_FALSE(f->btnAction->isHidden());
    EXPECT_EQ(f->tvTotaux->headerItem()->text(2), FormatAmount(Cents(1000)));
}

TEST_F(FenetreCompteRepas, CommandsNeedTheirRights)
{
    TFrmCompteRepas *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    QList<TCommandeCompteRepas> lances;
    for (TCommandeCompteRepas c : {TCommandeCompteRepas::AjouterRepas, TCommandeCompteRepas::AjouterPaiement,
                                   TCommandeCompteRepas::AjouterRemboursement})
        TFrmCompteRepas::SetActionCompteRepas(c, [&lances, c](TFrmCompteRepas &) { lances << c; });

    struct Utilisateur
    {
        const char *nom;
        bool modification, finance, compte;
    };
    struct Bouton
    {
        const char *nom;
        // True for commands that move money, which need the finance and account rights on top of
        // the modification right.
        bool argent;
        void (TFrmCompteRepas::*clic)();
        TCommandeCompteRepas commande;
    };
    const Bouton boutons[] = {
        {"repas", false, &TFrmCompteRepas::PopupButton972Click, TCommandeCompteRepas::AjouterRepas},
        {"paiement", true, &TFrmCompteRepas::PopupButton975Click, TCommandeCompteRepas::AjouterPaiement},
        {"remboursement", true, &TFrmCompteRepas::PopupButton971Click,
         TCommandeCompteRepas::AjouterRemboursement},
    };
    // The first three users each lack one right and the last has them all, so a refusal can be
    // traced to a single right.
    for (const Utilisateur &u :
         {Utilisateur{"lecture", false, true, true}, Utilisateur{"sans finance", true, false, true},
          Utilisateur{"autre compte", true, true, false}, Utilisateur{"tout", true, true, true}}) {
        CurrentUser.DroitModification = u.modification;
        CurrentUser.DroitFinance = u.finance;
        CurrentUser.CompteRepasUtilisateur = u.compte;
        for (const Bouton &bt : boutons) {
            SCOPED_TRACE(std::string(u.nom) + " / " + bt.nom);
            lances.clear();
            // A new responder for each click, so the box count starts from zero.
            ScriptedMessageResponder boxes({MessageAnswer::Ok});
            (f->*bt.clic)();
            // For "sans finance", adding a meal runs while payment and refund are refused;
            // "lecture" is refused all three.
            const bool refuse = !u.modification || (bt.argent && !(u.finance && u.compte));
            if (refuse) {
                ASSERT_EQ(boxes.Shown().size(), 1);
                EXPECT_EQ(boxes.Shown().at(0).text, kRefusDroit);
                EXPECT_TRUE(lances.isEmpty());
            } else {
                EXPECT_TRUE(boxes.Shown().isEmpty());
                EXPECT_EQ(lances, QList<TCommandeCompteRepas>{bt.commande});
            }
        }
    }
}

} // namespace
