// The individual fee account docked from the "Frais Scolaire" tab of a
// logged-in user: the pupil it follows, who may give which command, the
// selection checks and menu states, and the detail panels of a row.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/PopupButton97.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DemoFrais.h"
#include "fees/DemoPaiementsFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace {

constexpr int kAnneeCw = 2024;

TDateTime CwJour(int y, int m, int d, int h = 0)
{
    return TDateTime::EncodeDateTime(y, m, d, h, 0, 0);
}

Currency CwEur(double e)
{
    return Currency::FromDouble(e);
}

void CwCapture(QWidget *w, const QString &nom)
{
#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
#else
    (void)w;
    (void)nom;
#endif
}

// Every command a user can give, with the right it needs (0 none, 1 the
// modification right, 2 the three rights of money) and how it is given.
struct CommandeFenetre
{
    const char *nom;
    int besoin;
    std::function<void(TFrmCompteIndividuel &)> donne;
    TCommandeCompte commande;
};

void ClicDroit(QWidget *w)
{
    const QPointF p(3, 3);
    QMouseEvent ev(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::RightButton, Qt::RightButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

QList<CommandeFenetre> CommandesFenetre()
{
    using F = TFrmCompteIndividuel;
    using C = TCommandeCompte;
    return {
        {"PopupButton972 gauche", 1, [](F &f) { f.PopupButton972->click(); }, C::AjouterFrais},
        {"PopupButton972 droit", 1, [](F &f) { ClicDroit(f.PopupButton972); }, C::MenuFrais},
        {"miModifierFrais", 1, [](F &f) { f.miModifierFraisClick(); }, C::ModifierFrais},
        {"miSupprimerFrais", 1, [](F &f) { f.miSupprimerFraisClick(); }, C::SupprimerFrais},
        {"Restaurercefrais1", 1, [](F &f) { f.Restaurercefrais1Click(); }, C::RestaurerFrais},
        {"Ajouteruneannulation1", 2, [](F &f) { f.Ajouteruneannulation1Click(); }, C::AjouterAnnulation},
        {"Supprimerlannulation1", 2, [](F &f) { f.Supprimerlannulation1Click(); }, C::SupprimerAnnulation},
        {"PopupButton975 gauche", 2, [](F &f) { f.PopupButton975->click(); }, C::AjouterPaiement},
        {"PopupButton975 droit", 2, [](F &f) { ClicDroit(f.PopupButton975); }, C::MenuPaiement},
        {"MenuItem1", 2, [](F &f) { f.MenuItem1Click(); }, C::ModifierPaiement},
        {"MenuItem2", 2, [](F &f) { f.MenuItem2Click(); }, C::SupprimerPaiement},
        {"Transfert1", 2, [](F &f) { f.Transfert1Click(); }, C::TransfererEleve},
        {"Transfrerversunautremodule1", 2, [](F &f) { f.Transfrerversunautremodule1Click(); },
         C::TransfererModule},
        {"Mettrelepaiementunautrefrais1", 2, [](F &f) { f.Mettrelepaiementunautrefrais1Click(); },
         C::AttribuerAutreFrais},
        {"Distribuercepaiement1", 2, [](F &f) { f.Distribuercepaiement1Click(); }, C::DistribuerPaiement},
        {"Ajouterunerduction1", 2, [](F &f) { f.Ajouterunerduction1Click(); }, C::AjouterReduction},
        {"PopupButton971 gauche", 2, [](F &f) { f.PopupButton971->click(); }, C::AjouterRemboursement},
        {"PopupButton971 droit", 2, [](F &f) { ClicDroit(f.PopupButton971); }, C::MenuRemboursement},
        {"MenuItem4", 2, [](F &f) { f.MenuItem4Click(); }, C::SupprimerRemboursement},
    };
}

class FenetreCompte : public ::testing::Test
{
protected:
    FenetreCompte()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnneeCw});
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        Ecrit();
        InstallCompteIndividuelCommand();
        savedParams = GlobalParams;
    }
    ~FenetreCompte() override
    {
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnCompteIndividuel"));
        for (const CommandeFenetre &c : CommandesFenetre())
            TFrmCompteIndividuel::SetActionCompte(c.commande, nullptr);
        GlobalParams = savedParams;
        CurrentUser = TUser();
    }

    void Ecrit()
    {
        TEcole ecole(QStringLiteral("0"), kAnneeCw, QString(), false, TDateTime(), std::nullopt, false);
        TAllFrais *frais = ecole.GetAllFrais();
        auto nouveau = [frais](const char *libelle, int type, double montant) -> TFrais * {
            auto *f = new TFrais;
            f->LIBELLE = QString::fromUtf8(libelle);
            f->TYPE_FRAIS = type;
            f->MONTANT = CwEur(montant);
            f->ANNEE_SCOLAIRE = kAnneeCw;
            f->DATE_FRAIS = CwJour(2024, 9, 15);
            return frais->Add(f);
        };
        TFrais *voyage = nouveau("Voyage", kFraisSimple, 100);
        voyage->AJOUTER_PAR = QStringLiteral("ECONOME");
        voyage->DATE_AJOUT = CwJour(2024, 9, 1, 9);
        TFrais *sortie = nouveau("Sortie", kFraisSimple, 40);
        sortie->DATE_AJOUT = CwJour(2024, 9, 2, 10);
        TFrais *classeVerte = nouveau("Classe verte", kFraisSimple, 80);
        TFrais *cantine = nouveau("Remboursement cantine", kFraisSimple, 12);
        cantine->FLG_REMBOURSEMENT = true;
        TFrais *garderie = nouveau("Garderie du soir", kFraisAdaptatif, 0);
        garderie->TYPE_ADAPTATIF = kAdaptatifPointage;
        ASSERT_TRUE(frais->Save());
        voyageId = voyage->Id;
        sortieId = sortie->Id;
        garderieId = garderie->Id;
        classeVerteId = classeVerte->Id;
        cantineId = cantine->Id;

        auto *item = new TFraisItem;
        item->FRAIS_PARENT_ID = garderieId;
        item->LIBELLE = QStringLiteral("Soir");
        item->PRIX = CwEur(2);
        ecole.GetFraisItems()->Add(item);
        ASSERT_TRUE(ecole.GetFraisItems()->Save());
        auto *ligne = new TFraisItemEleve;
        ligne->FRAIS_ITEM_ID = item->Id;
        ligne->ELEVE_ID = a;
        ligne->COUT_UNIT = CwEur(2);
        ligne->DATE_FRAIS = CwJour(2024, 10, 7);
        ligne->PROF_ID = school.teacherIds.at(0);
        ecole.GetFraisItemsEleves()->Add(ligne);
        ASSERT_TRUE(ecole.GetFraisItemsEleves()->Save());

        for (auto [eleve, fraisId, aRembourser] :
             {std::tuple{a, voyageId, true}, {a, sortieId, false}, {b, sortieId, false}}) {
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = eleve;
            r->FRAIS_ID = fraisId;
            r->FLG_A_REMBOURSER = aRembourser;
            r->AJOUTER_PAR = QStringLiteral("SECR");
            r->DATE_AJOUT = CwJour(2024, 9, 3, 11);
            ecole.GetFraisEleves()->Add(r);
        }
        c = school.studentIds.at(2);
        for (auto [fraisId, rembourse] : {std::pair{classeVerteId, true}, {cantineId, false}}) {
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = c;
            r->FRAIS_ID = fraisId;
            r->FLG_REMBOURSER = rembourse;
            ecole.GetFraisEleves()->Add(r);
        }
        ASSERT_TRUE(ecole.GetFraisEleves()->Save());

        TExtraits extraits(kAnneeCw);
        auto extrait = [&extraits](const char *par, double montant, int jour) -> int {
            auto *e = new TExtrait;
            e->DONNEUR_ORDRE = QStringLiteral("Dupont Marc");
            e->NUM_CPT_DONNEUR = QStringLiteral("BE68539007547034");
            e->COMMUNICATION = QStringLiteral("+++001/0000/00101+++");
            e->DATE_VIREMENT = CwJour(2024, 10, jour);
            e->MONTANT = CwEur(montant);
            e->TRANSACTION_REF = QStringLiteral("REF-1");
            e->AJOUTER_PAR = QString::fromUtf8(par);
            e->DATE_AJOUT = par[0] ? CwJour(2024, 10, 5, 8) : TDateTime();
            return extraits.Add(e)->Id;
        };
        extrait("BANQUE", 100, 4);
        extrait("", 40, 5);
        ASSERT_TRUE(extraits.Save());
        extraitAuteur = extraits.GetItem(0)->Id;
        extraitSansAuteur = extraits.GetItem(1)->Id;

        TPaiementsEleves *p = ecole.GetPaiementsEleves();
        auto paie = [p](int eleve, int fraisId, double montant, int type, bool remb, int extrait,
                        const char *par) {
            auto *m = new TPaiementEleve;
            m->ELEVE_ID = eleve;
            m->FRAIS_ID = fraisId;
            m->MONTANT = CwEur(montant);
            m->TYPE_PAIEMENT = type;
            m->FLG_REMBOURSEMENT = remb;
            m->DATE_PAIEMENT = CwJour(2024, 10, 4);
            m->EXTRAIT_ID = extrait;
            m->AJOUTER_PAR = QString::fromUtf8(par);
            m->DATE_AJOUT = CwJour(2024, 10, 6, 14);
            p->AddWithoutGuard(m);
        };
        paie(a, voyageId, 60, kPaiementFraisVirement, false, extraitAuteur, "SECR");
        paie(a, sortieId, 40, kPaiementFraisVirement, false, extraitAuteur, "SECR");
        paie(a, voyageId, -100, kPaiementFraisAnnulation, true, 0, "SECR");
        paie(a, 0, 15, kPaiementFraisLiquide, false, 0, "CAISSE");
        paie(b, sortieId, 40, kPaiementFraisVirement, false, extraitSansAuteur, "SECR");
        paie(c, classeVerteId, 80, kPaiementFraisLiquide, false, 0, "SECR");
        paie(c, classeVerteId, -30, kPaiementFraisLiquide, true, 0, "SECR");
        paie(c, cantineId, -12, kPaiementFraisVirement, true, 0, "SECR");
        ASSERT_TRUE(p->Save());
    }

    TFrmCompteIndividuel *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1400, 900));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnCompteIndividuel"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_TRUE(commande->isVisible());
        EXPECT_EQ(commande->text(), QStringLiteral("Compte individuel des frais scolaires"));
        commande->trigger();
        QCoreApplication::processEvents();
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        return qobject_cast<TFrmCompteIndividuel *>(main->DockedForm());
    }
    bool SelectionneSiPresent(int eleveId)
    {
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (e && NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                main->tvArbreItmChange(*it);
                QCoreApplication::processEvents();
                return true;
            }
        return false;
    }
    void Selectionne(int eleveId)
    {
        if (!SelectionneSiPresent(eleveId))
            ADD_FAILURE() << "pupil not in the tree";
    }
    static QTreeWidgetItem *Ligne(TFrmCompteIndividuel &f, const QString &debut)
    {
        for (QTreeWidgetItemIterator it(f.tvFrais); *it; ++it)
            if ((*it)->text(0).startsWith(debut))
                return *it;
        return nullptr;
    }
    static void Clique(TFrmCompteIndividuel &f, QTreeWidgetItem *item)
    {
        f.tvFrais->setCurrentItem(item);
        f.tvFraisClick(item);
    }

    TQuioGlobalParams savedParams;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    int a = 0, b = 0, c = 0;
    int voyageId = 0, sortieId = 0, garderieId = 0, classeVerteId = 0, cantineId = 0;
    int extraitAuteur = 0, extraitSansAuteur = 0;
};

// The tab's command docks the window; it shows an account only for a
// pupil, and forgets him with the year.
TEST_F(FenetreCompte, DockedFromTheFeeTabFollowingThePupilAndTheYear)
{
    ScriptedMessageResponder boxes;
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Ecole(), main->Ecole());
    ASSERT_NE(f->Extraits(), nullptr);
    EXPECT_TRUE(f->panContenu->isHidden());
    EXPECT_EQ(f->tvFrais->columnCount(), 6);
    EXPECT_TRUE(f->tvFrais->isColumnHidden(5));
    EXPECT_EQ(f->tvFrais->headerItem()->text(5), QStringLiteral("Tri"));
    EXPECT_EQ(f->tvFrais->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(f->tvTotaux->headerItem()->text(0), QStringLiteral("TOTAUX"));
    EXPECT_EQ(f->pgcBot->tabText(0), QStringLiteral("Frais scolaires"));

    Selectionne(a);
    ASSERT_EQ(f->Eleve(), main->Ecole()->GetEleveById(a));
    EXPECT_FALSE(f->panContenu->isHidden());
    ASSERT_NE(Ligne(*f, QStringLiteral("Voyage")), nullptr);
    ASSERT_NE(Ligne(*f, QStringLiteral("Autres paiements")), nullptr);
    EXPECT_GE(f->tvFrais->topLevelItemCount(), 31 + 3);
    EXPECT_FALSE(f->tvTotaux->headerItem()->text(3).isEmpty());
    EXPECT_TRUE(f->Vue().SortedByTri);
    // The totals' widths follow the grid's.
    f->tvFrais->setColumnWidth(1, 137);
    EXPECT_EQ(f->tvTotaux->columnWidth(1), 137);

    TWindowMessage aucun(MSG_ELEVE_SELECTIONNE, 0);
    QApplication::sendEvent(f, &aucun);
    EXPECT_EQ(f->Eleve(), nullptr);
    EXPECT_TRUE(f->panContenu->isHidden());
    EXPECT_EQ(f->tvFrais->topLevelItemCount(), 31);

    Selectionne(a);
    // A line imported meanwhile: the year's lines are read again.
    int nouvelle = 0;
    {
        TExtraits autres(kAnneeCw);
        auto *e = new TExtrait;
        e->DONNEUR_ORDRE = QStringLiteral("Martin Anne");
        e->DATE_VIREMENT = CwJour(2024, 11, 2);
        e->MONTANT = CwEur(12);
        autres.Add(e);
        ASSERT_TRUE(autres.Save());
        nouvelle = e->Id;
    }
    EXPECT_EQ(f->Extraits()->FindById(nouvelle), nullptr);
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kAnneeCw);
    QApplication::sendEvent(f, &annee);
    EXPECT_EQ(f->Eleve(), nullptr);
    EXPECT_TRUE(f->panContenu->isHidden());
    EXPECT_EQ(f->Ecole(), main->Ecole());
    ASSERT_NE(f->Extraits(), nullptr);
    EXPECT_NE(f->Extraits()->FindById(nouvelle), nullptr);
    EXPECT_EQ(f->Extraits()->AnneeScolaire, kAnneeCw);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// Each command under each user: refused with the rights' text and nothing
// run, or run once the selection checks pass.
TEST_F(FenetreCompte, RightsMatrixOnEveryCommand)
{
    QList<TCommandeCompte> lances;
    for (const CommandeFenetre &c : CommandesFenetre())
        if (c.commande != TCommandeCompte::SupprimerRemboursement)
            TFrmCompteIndividuel::SetActionCompte(
                c.commande, [&lances, k = c.commande](TFrmCompteIndividuel &) { lances << k; });
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    Clique(*f, Ligne(*f, QStringLiteral("Voyage")));
    const TUser tous = CurrentUser;
    struct Utilisateur
    {
        const char *nom;
        bool modification, finance, compte;
    };
    const QList<Utilisateur> utilisateurs{{"tous les droits", true, true, true},
                                          {"sans modification", false, true, true},
                                          {"sans finance", true, false, true},
                                          {"sans le compte des frais", true, true, false}};
    for (const Utilisateur &u : utilisateurs) {
        CurrentUser = tous;
        CurrentUser.DroitModification = u.modification;
        CurrentUser.DroitFinance = u.finance;
        CurrentUser.CompteFraisUtilisateur = u.compte;
        for (const CommandeFenetre &c : CommandesFenetre()) {
            SCOPED_TRACE(std::string(u.nom) + " / " + c.nom);
            const bool refuse = c.besoin == 1 ? !u.modification
                                              : (c.besoin == 2 && !(u.modification && u.finance && u.compte));
            lances.clear();
            // The refund deletion asks its confirmation: no.
            ScriptedMessageResponder boxes(
                {MessageAnswer::Ok, MessageAnswer::No, MessageAnswer::Ok, MessageAnswer::Ok});
            c.donne(*f);
            QMenu *ouvert = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (refuse) {
                ASSERT_FALSE(boxes.Shown().isEmpty());
                EXPECT_EQ(boxes.Shown().at(0).text, kRefusDroit);
                EXPECT_EQ(boxes.Shown().size(), 1);
                EXPECT_TRUE(lances.isEmpty());
                EXPECT_EQ(ouvert, nullptr);
            } else {
                for (const MessageRequest &m : boxes.Shown())
                    EXPECT_NE(m.text, kRefusDroit);
                const bool menu = QString::fromLatin1(c.nom).endsWith(QLatin1String("droit"));
                EXPECT_EQ(ouvert != nullptr, menu);
                if (c.commande != TCommandeCompte::SupprimerRemboursement && !menu)
                    EXPECT_EQ(lances, QList<TCommandeCompte>{c.commande});
            }
            if (ouvert)
                ouvert->hide();
        }
    }
    // btnSuppression needs no right: without a line its own message.
    CurrentUser = tous;
    CurrentUser.DroitModification = false;
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    f->btnSuppressionClick();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un frais de pointage."));
}

// Rights are read when the entry is chosen, not when its menu opened; the
// popup opens just under its button.
TEST_F(FenetreCompte, RightsReadWhenTheEntryIsChosenFromAnOpenMenu)
{
    bool lance = false;
    TFrmCompteIndividuel::SetActionCompte(TCommandeCompte::ModifierPaiement,
                                          [&lance](TFrmCompteIndividuel &) { lance = true; });
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    EXPECT_TRUE(f->MenuItem1->isVisible());
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    ClicDroit(f->PopupButton975);
    ASSERT_TRUE(f->popMenuPaiement->isVisible());
    const QPoint bas = f->PopupButton975->mapToGlobal(QPoint(1, f->PopupButton975->height() + 15));
    EXPECT_EQ(f->PopupButton975->MenuPosition(), bas);
    EXPECT_FALSE(f->PopupButton975->isDown());
    CurrentUser.DroitFinance = false;
    f->MenuItem1->trigger();
    f->popMenuPaiement->hide();
    EXPECT_FALSE(lance);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, kRefusDroit);
}

// The operations still to come keep their entries hidden; the refund
// deletion is there.
TEST_F(FenetreCompte, EntriesWithoutTheirOperationStayHidden)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    for (QAction *e :
         {f->miModifierFrais, f->miSupprimerFrais, f->Restaurercefrais1, f->Ajouteruneannulation1,
          f->Supprimerlannulation1, f->MenuItem1, f->MenuItem2, f->Transfert1, f->Transfrerversunautremodule1,
          f->Mettrelepaiementunautrefrais1, f->Distribuercepaiement1, f->Ajouterunerduction1}) {
        SCOPED_TRACE(e->objectName().toStdString());
        EXPECT_FALSE(e->isVisible());
    }
    EXPECT_TRUE(f->MenuItem4->isVisible());
    EXPECT_EQ(f->MenuItem4->text(), QStringLiteral("Supprimer un remboursement"));
    EXPECT_EQ(f->PopupButton971->toolTip(), QStringLiteral("Ajouter un remboursement"));
}

// When users are limited to their own bank account, no payment leaves for
// another module from here.
TEST_F(FenetreCompte, TransferToAnotherModuleDisabledUnderLimitedAccounts)
{
    TFrmCompteIndividuel::SetActionCompte(TCommandeCompte::TransfererModule, [](TFrmCompteIndividuel &) {});
    GlobalParams.FLG_LIMITA = true;
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Transfrerversunautremodule1->isVisible());
    EXPECT_FALSE(f->Transfrerversunautremodule1->isEnabled());
}

// Without a pupil, and with a pupil but no row, the checks' messages; the
// menu states of a fee to refund and of its cancellation.
TEST_F(FenetreCompte, SelectionChecksAndMenuStates)
{
    // A hidden entry is disabled too: these are shown as once installed.
    for (TCommandeCompte c : {TCommandeCompte::ModifierFrais, TCommandeCompte::RestaurerFrais,
                              TCommandeCompte::AjouterAnnulation, TCommandeCompte::SupprimerAnnulation})
        TFrmCompteIndividuel::SetActionCompte(c, [](TFrmCompteIndividuel &) {});
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        f->PopupButton972->click();
        f->PopupButton975->click();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un élève."));
        EXPECT_EQ(boxes.Shown().at(1).text, QStringLiteral("Veuillez sélectionner un élève."));
    }
    Selectionne(a);
    {
        f->tvFrais->setCurrentItem(nullptr);
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        f->PopupButton971->click();
        f->Ajouteruneannulation1Click();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Aucun paiement n'existe pour ce frais."));
        EXPECT_EQ(boxes.Shown().at(1).text, QStringLiteral("Aucun paiement n'existe pour ce frais."));
    }
    QTreeWidgetItem *voyage = Ligne(*f, QStringLiteral("Voyage"));
    ASSERT_NE(voyage, nullptr);
    Clique(*f, voyage);
    EXPECT_TRUE(f->NodeHasPayment(voyage));
    EXPECT_TRUE(f->Restaurercefrais1->isEnabled());
    EXPECT_TRUE(f->Ajouteruneannulation1->isEnabled());
    EXPECT_FALSE(f->Supprimerlannulation1->isEnabled());
    EXPECT_TRUE(f->miModifierFrais->isEnabled());
    QTreeWidgetItem *annulation = Ligne(*f, QStringLiteral("Annulation du frais le "));
    ASSERT_NE(annulation, nullptr);
    Clique(*f, annulation);
    EXPECT_TRUE(f->Supprimerlannulation1->isEnabled());
    EXPECT_FALSE(f->Restaurercefrais1->isEnabled());
    QTreeWidgetItem *sortie = Ligne(*f, QStringLiteral("Sortie"));
    ASSERT_NE(sortie, nullptr);
    Clique(*f, sortie);
    // Charged to two pupils: changing it would change both accounts.
    EXPECT_FALSE(f->miModifierFrais->isEnabled());
    EXPECT_FALSE(f->Restaurercefrais1->isEnabled());
    EXPECT_FALSE(f->Supprimerlannulation1->isEnabled());
}

// A payment booked from a bank line: the line's panel and its spread over
// two fees; a line without author keeps the audit covered; a payment typed
// by hand shows its author; a fee row shows who created and charged it.
TEST_F(FenetreCompte, BankLineAuthorAndFeePanels)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    QTreeWidgetItem *virement = nullptr;
    for (QTreeWidgetItemIterator it(f->tvFrais); *it; ++it)
        if (const TAccountRow *r = f->RowOf(*it);
            r && r->Payment && r->Payment->FRAIS_ID == voyageId && r->Payment->EXTRAIT_ID == extraitAuteur)
            virement = *it;
    ASSERT_NE(virement, nullptr);
    Clique(*f, virement);
    EXPECT_FALSE(f->panDetailVirement->isHidden());
    EXPECT_EQ(f->lblOrdreVirement->text(), QStringLiteral("Dupont Marc"));
    EXPECT_EQ(f->lblCompteVirement->text(), QStringLiteral("BE68539007547034"));
    EXPECT_EQ(f->lblReference->text(), QStringLiteral("REF-1"));
    EXPECT_TRUE(f->panDetailCacher->isHidden());
    EXPECT_EQ(f->lblExtraitAjoutPar->text(), QStringLiteral("BANQUE"));
    EXPECT_EQ(f->lblExtraitAttribuePar->text(), QStringLiteral("SECR"));
    EXPECT_FALSE(f->lstDistribution->isHidden());
    EXPECT_EQ(f->lstDistribution->topLevelItemCount(), 2);
    EXPECT_TRUE(f->panPaiement->isHidden());

    QTreeWidgetItem *libre = Ligne(*f, QStringLiteral("Autres paiements"));
    ASSERT_NE(libre, nullptr);
    ASSERT_EQ(libre->childCount(), 1);
    Clique(*f, libre->child(0));
    EXPECT_TRUE(f->panDetailVirement->isHidden());
    EXPECT_FALSE(f->panPaiement->isHidden());
    EXPECT_EQ(f->lblAjoutPar->text(), QStringLiteral("CAISSE"));

    QTreeWidgetItem *voyage = Ligne(*f, QStringLiteral("Voyage"));
    Clique(*f, voyage);
    EXPECT_TRUE(f->panDetailVirement->isHidden());
    EXPECT_TRUE(f->panPaiement->isHidden());
    EXPECT_FALSE(f->panDetailFrais->isHidden());
    EXPECT_EQ(f->lblFraisCreePar->text(), QStringLiteral("ECONOME"));
    EXPECT_EQ(f->lblFraisCreeLe->text(), QStringLiteral("1 septembre 2024 09:00:00"));
    EXPECT_EQ(f->lblEleveAjoutePar->text(), QStringLiteral("SECR"));
    EXPECT_TRUE(f->lvFrais->isHidden());

    // Pupil b's payment comes from the line without author.
    Selectionne(b);
    QTreeWidgetItem *autre = nullptr;
    for (QTreeWidgetItemIterator it(f->tvFrais); *it; ++it)
        if (const TAccountRow *r = f->RowOf(*it);
            r && r->Payment && r->Payment->EXTRAIT_ID == extraitSansAuteur)
            autre = *it;
    ASSERT_NE(autre, nullptr);
    Clique(*f, autre);
    EXPECT_FALSE(f->panDetailVirement->isHidden());
    EXPECT_FALSE(f->panDetailCacher->isHidden());
    EXPECT_TRUE(f->lstDistribution->isHidden());
    EXPECT_TRUE(f->lblDistribution->isHidden());
}

// An adaptive fee: its check-in lines with the teacher; the last one
// deleted after confirmation, and the fee row goes with it.
TEST_F(FenetreCompte, CheckInLinesOfAnAdaptiveFee)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    QTreeWidgetItem *garderie = Ligne(*f, QStringLiteral("Garderie du soir"));
    ASSERT_NE(garderie, nullptr);
    Clique(*f, garderie);
    EXPECT_FALSE(f->panDetailFrais->isHidden());
    ASSERT_EQ(f->lvFrais->topLevelItemCount(), 1);
    EXPECT_EQ(f->lvFrais->headerItem()->text(0), QStringLiteral("Date du pointage"));
    EXPECT_EQ(f->lvFrais->topLevelItem(0)->text(0), QStringLiteral("lundi 7 octobre 2024"));
    EXPECT_EQ(f->lvFrais->topLevelItem(0)->text(1),
              main->Ecole()->GetProfesseurs()->FindById(school.teacherIds.at(0))->GetFullName());
    EXPECT_FALSE(f->btnSuppression->isHidden());
    {
        ScriptedMessageResponder boxes({MessageAnswer::No});
        f->lvFrais->setCurrentItem(f->lvFrais->topLevelItem(0));
        f->btnSuppressionClick();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text,
                  QStringLiteral("Voulez-vous supprimer définitivement ce pointage ?"));
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM_ELEVE")).toInt(), 1);
    }
    ScriptedMessageResponder boxes({MessageAnswer::Yes});
    f->btnSuppressionClick();
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM_ELEVE")).toInt(), 0);
    EXPECT_EQ(Ligne(*f, QStringLiteral("Garderie du soir")), nullptr);
}

// A fee-item fee's row draws its state from the shared 16-pixel list: 18
// while the fee is open, 5 once it is closed; the other rows draw none.
TEST_F(FenetreCompte, FeeItemFeeDrawsItsOpenOrClosedState)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    const auto image = [](const QIcon &icone) { return icone.pixmap(16, 16).toImage(); };
    ASSERT_NE(image(img16().at(5)), image(img16().at(18)));
    for (const auto &[cloture, attendue] : {std::pair{false, 18}, {true, 5}}) {
        SCOPED_TRACE(cloture);
        main->Ecole()->GetAllFrais()->GetFraisById(garderieId)->FLG_CLOTURE = cloture;
        f->Reconstruit();
        QTreeWidgetItem *garderie = Ligne(*f, QStringLiteral("Garderie du soir"));
        ASSERT_NE(garderie, nullptr);
        EXPECT_FALSE(garderie->icon(0).isNull());
        EXPECT_EQ(image(garderie->icon(0)), image(img16().at(attendue)));
        int sansImage = 0;
        for (QTreeWidgetItemIterator it(f->tvFrais); *it; ++it)
            if (*it != garderie) {
                EXPECT_TRUE((*it)->icon(0).isNull()) << (*it)->text(0).toStdString();
                ++sansImage;
            }
        EXPECT_GT(sansImage, 3);
    }
    CwCapture(f, QStringLiteral("compte-frais-pointage.png"));
}

// "Supprimer un remboursement": its two warnings, the refund of an ordinary
// fee (the fee charged again) and a refund fee taken away with its refund.
TEST_F(FenetreCompte, RefundDeletionFromItsMenu)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    auto compte = [](const QString &sql) { return FirstValue(sql).toInt(); };
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        f->MenuItem4Click();
        Selectionne(c);
        f->tvFrais->setCurrentItem(nullptr);
        f->MenuItem4Click();
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez sélectioner un élève."));
        EXPECT_EQ(boxes.Shown().at(1).text, QStringLiteral("Veuillez sélectioner un remboursement."));
    }
    const int mouvements = compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT"));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Yes});
        Clique(*f, Ligne(*f, QStringLiteral("Classe verte")));
        f->MenuItem4Click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).buttons, MessageButtons::YesNo);
    }
    EXPECT_EQ(compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")), mouvements - 1);
    EXPECT_EQ(compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE MONTANT < 0 AND FRAIS_ID = %1")
                         .arg(classeVerteId)),
              0);
    EXPECT_EQ(
        compte(
            QStringLiteral("SELECT FLG_REMBOURSER FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(classeVerteId)),
        0);
    EXPECT_EQ(Ligne(*f, QStringLiteral("Remboursement en liquide")), nullptr);
    ASSERT_NE(Ligne(*f, QStringLiteral("Classe verte")), nullptr);
    {
        ScriptedMessageResponder boxes({MessageAnswer::Yes});
        Clique(*f, Ligne(*f, QStringLiteral("Remboursement cantine")));
        f->MenuItem4Click();
    }
    EXPECT_EQ(compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(cantineId)), 0);
    EXPECT_EQ(compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(cantineId)),
              0);
    EXPECT_EQ(
        compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1").arg(cantineId)), 0);
    EXPECT_EQ(Ligne(*f, QStringLiteral("Remboursement cantine")), nullptr);
}

// An adaptive fee whose last line went since the account was built: a click
// takes its row out until the next rebuild.
TEST_F(FenetreCompte, AdaptiveFeeWithoutLinesLeavesTheTree)
{
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(a);
    TFraisItemsEleves *lignes = main->Ecole()->GetFraisItemsEleves();
    ASSERT_EQ(lignes->Count(), 1);
    lignes->Delete(lignes->GetItem(0));
    QTreeWidgetItem *garderie = Ligne(*f, QStringLiteral("Garderie du soir"));
    ASSERT_NE(garderie, nullptr);
    const int avant = f->tvFrais->topLevelItemCount();
    Clique(*f, garderie);
    EXPECT_EQ(Ligne(*f, QStringLiteral("Garderie du soir")), nullptr);
    EXPECT_EQ(f->tvFrais->topLevelItemCount(), avant - 1);
    EXPECT_EQ(f->lvFrais->topLevelItemCount(), 0);
    EXPECT_TRUE(f->btnSuppression->isHidden());
}

// The demo school's fees and payments, as the first start writes them, on
// one of its pupils.
TEST_F(FenetreCompte, DemoPupilAccount)
{
    const QList<int> demo = school.studentIds; // the demo wants six pupils
    DataModule1->DBItm->StartTransaction();
    BuildDemoPaiementsFrais(BuildDemoFrais(kAnneeCw, demo));
    DataModule1->DBItm->Commit();
    TFrmCompteIndividuel *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The demo pupil with the most movements.
    int choisi = demo.at(0), meilleur = -1;
    for (int id : demo) {
        if (!SelectionneSiPresent(id))
            continue;
        int mouvements = 0;
        for (const TAccountRow &r : f->Vue().Rows)
            mouvements += int(r.Children.size());
        if (mouvements > meilleur) {
            meilleur = mouvements;
            choisi = id;
        }
    }
    Selectionne(choisi);
    EXPECT_GT(meilleur, 0);
    int frais = 0;
    for (const TAccountRow &r : f->Vue().Rows)
        frais += r.Kind == TAccountRowKind::Fee ? 1 : 0;
    EXPECT_GT(frais, 2);
    EXPECT_EQ(f->FraisAffiches().size(), frais);
    EXPECT_FALSE(f->tvTotaux->headerItem()->text(1).isEmpty());
    CwCapture(main.get(), QStringLiteral("compte_individuel.png"));
}

} // namespace
