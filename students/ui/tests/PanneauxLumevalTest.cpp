/*
 * Opens, closes and renames the parents' platform access from the record window's responsable
 * panels, then checks what the tables hold, what was pushed and which messages were shown.
 * Accounts and addresses changed by SQL are changed before the window is made, since it works on
 * loaded objects; later changes go to those objects. Ouvre then brings up the page and sets
 * panneau, on which the case clicks or whose handlers it calls. The platform is a fake engine that
 * logs its calls with the rows' state at that moment, which is how the order of saving and pushing
 * is checked. Message answers and dialog handlers are in place before the action that needs them.
 */
#include "students/ui/tests/EtudiantFixture.h"

#include "core/UserCodes.h"
#include "model/student/Class_Parents.h"
#include "platform/report/ReportEngine.h"
#include "students/tests/FausseSynchroParents.h"
#include "students/ui/Etudiant_Lumeval.h"
#include "students/ui/Etudiant_Responsables.h"
#include "students/ui/Frm_VerifieFratrie.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace etudianttest {

namespace {

// A statement with its text values bound (names may hold accents).
void ExecLie(const QString &sql, const QStringList &textes = {})
{
    // Row ids are already in the text through arg(); only texts are bound here.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    // Binding goes by position: textes[0] fills :t0, textes[1] fills :t1.
    for (int i = 0; i < textes.size(); ++i)
        q.ParamByName(QStringLiteral("t%1").arg(i)).SetAsString(textes[i]);
    q.ExecSQL();
}

// The pupil's account as first or second responsable, by highest id. A link whose FLG_RESP2 is
// NULL counts as the first's. MAX over no link gives NULL, which reads as 0, so callers assert a
// non-zero result before using it.
int CompteDe(int eleveId, bool responsable2)
{
    return Lit(QStringLiteral("SELECT MAX(PARENT_ID) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND COALESCE(FLG_RESP2, 0) = %2")
                   .arg(eleveId)
                   .arg(responsable2 ? 1 : 0))
        .toInt();
}

// The name serves twice, as the table and as the stem of its key: "PARENT" reads PARENT by
// PARENT_ID. A NULL flag reads as 0, the same as closed.
int Statut(const char *table, int id)
{
    const QString t = QString::fromLatin1(table);
    return Lit(QStringLiteral("SELECT FLG_STATUT FROM %1 WHERE %1_ID = %2").arg(t).arg(id)).toInt();
}

// Records whether the record window took input while the platform was asked.
class SondeMoteur : public TSynchronisationPlateforme
{
public:
    // The list belongs to the test and must outlive the engine, which is handed over as a
    // unique_ptr and cannot be read from the test afterwards.
    SondeMoteur(QWidget *fenetre, QList<bool> &actif) : m_fenetre(fenetre), m_actif(actif) {}
    void InitParam(TEcole *, int) override {}
    int VerifiePlateforme(QString &) override { return 0; }
    bool RecupereNouvellesCotes() override { return false; }
    int GetAnneeScolairePlateforme() override { return 0; }
    // The three push calls all go through Note, so a push leaves one entry whichever of them the
    // panel uses.
    bool EnvoieParents(const TParent *, bool) override { return Note(); }
    bool EnvoieLiensParents(const QStringList &, const TParentEleve *) override { return Note(); }
    bool EnvoieAccesParent(const QStringList &, const TParent *, const TParentEleve *) override { return Note(); }

private:
    bool Note()
    {
        // Read during the call itself: once the click has returned, the window is enabled again
        // and would show nothing.
        m_actif << m_fenetre->isEnabled();
        return true;
    }
    QWidget *m_fenetre;
    QList<bool> &m_actif;
};

} // namespace

class PanneauxLumevalTest : public EtudiantFixture
{
protected:
    // Runs before each test's body, hence before any window is made. It also puts PRJ_MAIL2 back
    // to false after the letter test has turned it on.
    PanneauxLumevalTest()
    {
        GlobalParams.WEB_URL = QStringLiteral("https://plateforme.example");
        GlobalParams.WEB_VERS = 3;
        GlobalParams.PRJ_MAIL2 = false;
    }

    // A pupil of an ordinary family: neither a sibling nor the adult.
    int Ordinaire(int rang = 0) const
    {
        // Pupils who left are passed over too. The counter stands last in the condition, so it
        // advances only for pupils that pass the exclusions: with rang 1, the first one compares 0
        // and moves it to 1, the second compares 1 and is returned.
        int vu = 0;
        for (int id : school.studentIds)
            if (id != school.adultId && !school.siblingIds.contains(id) && !school.leftIds.contains(id) &&
                vu++ == rang)
                return id;
        // Fewer than rang + 1 such pupils: 0, which is no pupil.
        return 0;
    }

    // The record window of a user with the platform right, on the pupil's
    // responsable page.
    void Ouvre(int eleveId, bool responsable2 = false)
    {
        // A window already made is kept, so a case can make it first, alter its loaded objects and
        // then come here. Conversely, SQL meant to be loaded with the window has to run before the
        // first call.
        if (!main)
            MakeMain(true, 2048 | 1);
        ASSERT_TRUE(form->PanneauxPlateforme());
        // The page goes up before the pupil is selected, so the selection is made with the wanted
        // panel's page in front.
        ShowPage(responsable2 ? static_cast<QWidget *>(form->TabResponsable2) : form->TabAdresse);
        TEleve *pupil = Pupil(eleveId);
        ASSERT_NE(pupil, nullptr);
        Show(pupil);
        // Replaced at each call, because the two responsables have a panel each.
        panneau = TLumevalEtudiant::De(*form).Panneau(responsable2);
    }

    // The account and its links closed, in the window's collections and in
    // the database.
    void FermeCompte(int compteId)
    {
        // Done through the window's own collections: a plain UPDATE would leave the loaded account
        // and links open in memory, and the panel would disagree with the tables.
        TParents *comptes = main->Ecole()->GetParents();
        TParentsEleves *liens = main->Ecole()->GetParentsEleves();
        TParent *compte = comptes->FindById(compteId);
        ASSERT_NE(compte, nullptr);
        compte->FLG_STATUT = false;
        comptes->Add(compte);
        for (int i = 0; i < liens->Count(); ++i)
            if (TParentEleve *l = liens->GetItem(i); l->PARENT_ID == compteId) {
                // Links are matched by account, not by pupil, so those of the brothers and sisters
                // close as well and a case starts with no open link on the account.
                l->FLG_STATUT = false;
                liens->Add(l);
            }
        ASSERT_TRUE(comptes->Save());
        ASSERT_TRUE(liens->Save());
    }

    // Null until Ouvre has run.
    TPanneauLumeval *panneau = nullptr;
};

// The warning compares the address's names with the account's, letter case
// included; a pupil of age is his own responsable and is never warned.
TEST_F(PanneauxLumevalTest, WarningWhenTheAccountsNameDiffers)
{
    // minuscules counts only when autreNom is false. The adult row has the same different name as
    // the row before it and differs only by the pupil.
    struct Row
    {
        const char *cas;
        bool adulte;
        bool minuscules; // the account's name in lower case
        bool autreNom;
        bool averti;
    } rows[] = {
        {"same names", false, false, false, false},
        {"case only", false, true, false, true},
        {"other name", false, false, true, true},
        {"adult, other name", true, false, true, false},
    };
    // Made before the loop, because each row changes the loaded account before Ouvre is called.
    MakeMain(true, 2048 | 1);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.cas);
        // The first three rows share one pupil, so each row sets the account's names anew instead
        // of relying on what the row before left.
        const int id = r.adulte ? school.adultId : Ordinaire();
        ASSERT_NE(id, 0);
        TEleve *pupil = Pupil(id);
        const tAdresseEleve a = pupil->GetAdresse();
        TParent *compte = pupil->GetResponsable1();
        ASSERT_NE(compte, nullptr);
        // For an address named "Dupont" the account becomes "Dupont", "dupont" or "Autre"
        // according to the row. The change stays in memory; nothing is saved.
        compte->NOM = r.autreNom ? QStringLiteral("Autre") : (r.minuscules ? a.NOM_RESP.toLower() : a.NOM_RESP);
        // First names are made equal, so that the surname alone can raise the warning.
        compte->PRENOM = a.PRENOM_RESP;
        Ouvre(id);
        // isHidden tells whether the panel itself was hidden; isVisible would also depend on its
        // parents being on screen.
        EXPECT_EQ(!panneau->panAvertissementResp->isHidden(), r.averti);
        // The address's names come first in the message, the account's second.
        if (r.averti)
            EXPECT_EQ(panneau->lblCompareNomResp->text(),
                      QStringLiteral("Le nom ou le prénom (") + a.NOM_RESP + QLatin1Char(' ') + a.PRENOM_RESP +
                          QStringLiteral(") n'est pas la même sur Lumeval (") + compte->NOM + QLatin1Char(' ') +
                          compte->PRENOM + QLatin1Char(')'));
        // The demo's links are open: the box and the login say so.
        EXPECT_TRUE(panneau->cbLumevalResp->isChecked());
        EXPECT_EQ(panneau->edLoginResp->text(), compte->CODE_LOGIN);
        EXPECT_FALSE(panneau->edLoginResp->isHidden());
    }
}

// A responsable without account: the account is made and pushed with its
// link, both saved open before the push; the login shows and the letter is
// offered.
TEST_F(PanneauxLumevalTest, OpeningWithoutAccountMakesAndPushesIt)
{
    const int id = Ordinaire(1);
    // The link goes but the PARENT row stays: the pupil has no account any more, and the highest
    // PARENT_ID is still a valid mark for spotting the new one. It runs before Ouvre makes the
    // window, which then loads no such link.
    ExecLie(QStringLiteral("DELETE FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND FLG_RESP2 IS NULL").arg(id));
    FausseSynchroParents plateforme;
    plateforme.Installe();
    Ouvre(id);
    ASSERT_FALSE(panneau->cbLumevalResp->isChecked());
    // Taken before the click: an account made by it must have a higher id.
    const int avant = Lit(QStringLiteral("SELECT MAX(PARENT_ID) FROM PARENT")).toInt();
    int dialogues = 0;
    // No sibling dialog is expected. Were one to come, it would be counted and cancelled, and the
    // count is checked below.
    ScopedModalHandler fratrie([&](QDialog &) { return ++dialogues, int(TFrmVerifieFratrie::kAnnule); });
    // No to the letter, so that the case stops at the offer.
    ScriptedMessageResponder boites({MessageAnswer::No});
    panneau->cbLumevalResp->click();

    const int compte = Lit(QStringLiteral("SELECT MAX(PARENT_ID) FROM PARENT")).toInt();
    ASSERT_GT(compte, avant);
    const int lien =
        Lit(QStringLiteral("SELECT MAX(PARENT_ELEVE_ID) FROM PARENT_ELEVE WHERE PARENT_ID = %1 AND ELEVE_ID = %2")
                .arg(compte)
                .arg(id))
            .toInt();
    EXPECT_EQ(dialogues, 0) << "an only child has no sibling to check";
    ASSERT_EQ(plateforme.NombreEnvois(), 1);
    // The two spaces enclose an empty list of further links: account 50 with link 80 logs
    // "EnvoieAccesParent  50 80". A family's push has comma-separated ids there.
    EXPECT_EQ(plateforme.appels.last(), QStringLiteral("EnvoieAccesParent  %1 %2").arg(compte).arg(lien));
    // These are the flags as stored when the push arrived. Reading the tables after the click
    // could not tell a save made before the push from one made after it.
    EXPECT_TRUE(plateforme.etatsEnvoyes.last().contains(QStringLiteral("PARENT %1 1").arg(compte)));
    EXPECT_TRUE(plateforme.etatsEnvoyes.last().contains(QStringLiteral("PARENT_ELEVE %1 1").arg(lien)));
    const tAdresseEleve a = Pupil(id)->GetAdresse();
    const QString login = Lit(QStringLiteral("SELECT CODE_LOGIN FROM PARENT WHERE PARENT_ID = %1").arg(compte)).toString();
    // Only the start is compared, since a login already taken gets a digit added.
    EXPECT_TRUE(login.startsWith(MakeUserCode(a.NOM_RESP, a.PRENOM_RESP)));
    EXPECT_EQ(panneau->edLoginResp->text(), login);
    EXPECT_FALSE(panneau->edLoginResp->isHidden());
    EXPECT_TRUE(panneau->cbLumevalResp->isChecked());
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Voulez-vous imprimer le document pour les parents ?"));
}

// Opening the access of a family's closed account: the sibling check comes
// first. Cancelled, nothing is sent; validated, every link of the account
// goes with the push; refused by the platform (or no platform), the account
// and those links are closed again.
TEST_F(PanneauxLumevalTest, OpeningWithSiblingsChecksThemAndUndoesARefusal)
{
    // statutApres gives the expected state of the box, the account and its links together: 1 means
    // all open, 0 all closed. A null message means that no box may appear.
    struct Row
    {
        const char *cas;
        bool annule;
        bool moteur;
        bool refuse;
        int statutApres;
        const char *message;
    } rows[] = {
        {"validated, accepted", false, true, false, 1, "Voulez-vous imprimer le document pour les parents ?"},
        {"cancelled", true, true, false, 0, nullptr},
        {"validated, refused", false, true, true, 0,
         "Une erreur est survenue lors de la synchronisation veuillez recommencer l'opération"},
        {"validated, no engine", false, false, false, 0,
         "La plateforme Lumeval n'est pas disponible : aucun moteur de synchronisation n'est installé."},
    };
    // The pupil used is the third of the family, so three are needed.
    ASSERT_GE(school.siblingIds.size(), 3);
    const int id = school.siblingIds.value(2);
    const int compte = CompteDe(id, false);
    ASSERT_NE(compte, 0);
    // FermeCompte works on the window's collections, so the window must exist before the loop.
    MakeMain(true, 2048 | 1);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.cas);
        // The accepted row leaves the access open; closing it here makes the rows independent of
        // their order.
        FermeCompte(compte);
        // Local to the row, so that its pushes are counted from zero.
        FausseSynchroParents plateforme;
        plateforme.refuse = r.refuse;
        if (r.moteur)
            plateforme.Installe();
        Ouvre(id);
        ASSERT_FALSE(panneau->cbLumevalResp->isChecked());
        // -1 tells a dialog that never opened from one that listed nobody.
        int candidats = -1;
        ScopedModalHandler fratrie([&](QDialog &d) {
            auto &v = static_cast<TFrmVerifieFratrie &>(d);
            candidats = v.tvEleve->topLevelItemCount();
            // The button's click sets the dialog's result, which is then returned as the user's
            // answer.
            if (r.annule) {
                v.btnAnnuler->click();
                return v.result();
            }
            // All siblings are ticked, so an accepted opening has to open as many links as the
            // family has children.
            for (int i = 0; i < v.tvEleve->topLevelItemCount(); ++i)
                v.tvEleve->topLevelItem(i)->setCheckState(0, Qt::Checked);
            v.btnValider->click();
            return v.result();
        });
        // An error box takes Ok, the letter's question takes No. The cancelled row uses neither.
        ScriptedMessageResponder boites({r.refuse || !r.moteur ? MessageAnswer::Ok : MessageAnswer::No});
        panneau->cbLumevalResp->click();

        // The pupil himself is not listed: a family of three shows two candidates.
        EXPECT_EQ(candidats, school.siblingIds.size() - 1);
        EXPECT_EQ(panneau->cbLumevalResp->isChecked(), r.statutApres == 1);
        EXPECT_EQ(Statut("PARENT", compte), r.statutApres);
        const int liensOuverts =
            Lit(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE PARENT_ID = %1 AND FLG_STATUT = 1").arg(compte))
                .toInt();
        // All or none: a refusal that closed the account but forgot a sibling's link would be
        // caught here.
        EXPECT_EQ(liensOuverts, r.statutApres == 1 ? school.siblingIds.size() : 0);
        if (r.annule) {
            EXPECT_EQ(plateforme.NombreEnvois(), 0);
        } else if (r.moteur) {
            ASSERT_EQ(plateforme.NombreEnvois(), 1);
            // The push names every link of the account.
            const QStringList parties = plateforme.appels.last().split(QLatin1Char(' '));
            // Split on spaces, the call gives its name, the link ids, the account and one last
            // field: "EnvoieAccesParent 7,8,9 50 7" makes four parts, and the second splits on
            // commas into three links.
            ASSERT_EQ(parties.size(), 4);
            EXPECT_EQ(parties[1].split(QLatin1Char(',')).size(), school.siblingIds.size());
            EXPECT_EQ(parties[2], QString::number(compte));
            // Holds for the refused row too, where the account ends at 0: it was saved open,
            // pushed, and closed again only after the answer.
            EXPECT_TRUE(plateforme.etatsEnvoyes.last().contains(QStringLiteral("PARENT %1 1").arg(compte)));
        }
        if (r.message) {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown()[0].text, QString::fromUtf8(r.message));
        } else {
            EXPECT_TRUE(boites.Shown().isEmpty());
        }
    }
}

// Closing: saved closed before the push, with the window's actions off
// while it runs; refused, both flags open again and the box checked.
TEST_F(PanneauxLumevalTest, ClosingIsUndoneWhenThePlatformRefuses)
{
    const int id = Ordinaire(2);
    const int compte = CompteDe(id, false);
    ASSERT_NE(compte, 0);
    {
        // Kept in a block of its own, so that this fake and its scripted answer are gone before
        // the second engine is installed.
        FausseSynchroParents plateforme;
        plateforme.refuse = true;
        plateforme.Installe();
        Ouvre(id);
        ASSERT_TRUE(panneau->cbLumevalResp->isChecked());
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        panneau->cbLumevalResp->click();
        ASSERT_EQ(plateforme.NombreEnvois(), 1);
        // Stored as 0 when the push arrived, yet 1 once the click is over: together the two checks
        // show the save and then its undoing.
        EXPECT_TRUE(plateforme.etatsEnvoyes.last().contains(QStringLiteral("PARENT %1 0").arg(compte)));
        EXPECT_TRUE(panneau->cbLumevalResp->isChecked());
        EXPECT_EQ(Statut("PARENT", compte), 1);
        // The link has its own flag, so the account being open again does not prove that the
        // pupil's link is.
        EXPECT_EQ(Lit(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE PARENT_ID = %1 AND ELEVE_ID = %2 "
                                     "AND FLG_STATUT = 1")
                          .arg(compte)
                          .arg(id))
                      .toInt(),
                  1);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("Une erreur est survenue lors de la synchronisation veuillez recommencer l'opération"));
    }
    // The refusal left the box checked, so the same panel can be clicked again, this time with an
    // engine that accepts.
    QList<bool> actif;
    InstallSynchronisationPlateforme([&] { return std::make_unique<SondeMoteur>(form, actif); });
    panneau->cbLumevalResp->click();
    // Removed at once: the factory refers to the local list, which ends with the test.
    InstallSynchronisationPlateforme({});
    // One entry, false: a single push was made, and the window was disabled during it.
    EXPECT_EQ(actif, QList<bool>{false});
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(panneau->cbLumevalResp->isChecked());
    EXPECT_TRUE(panneau->edLoginResp->isHidden());
    EXPECT_EQ(Statut("PARENT", compte), 0);
}

// "-> Corriger": the address's names on the account, a login free among the
// other accounts, the change date shown; a refused push keeps the new name
// saved and says so.
TEST_F(PanneauxLumevalTest, CorrectingTheNameTakesAFreeLogin)
{
    struct Row
    {
        bool refuse;
        const char *message;
    } rows[] = {
        {false, "Le responsable a bien été modifié.\r\nVoulez-vous imprimer le document pour les parents ?"},
        {true, "Une erreur est survenue lors de la synchronisation veuillez recommencer l'opération"},
    };
    // Two ordinary families are needed: one account to correct and another to hold the login it
    // would take.
    const int id = Ordinaire(3);
    const int compte = CompteDe(id, false);
    const int autre = CompteDe(Ordinaire(4), false);
    ASSERT_NE(compte, 0);
    // Were they the same account, the login would be its own and no digit would be needed.
    ASSERT_NE(autre, compte);
    ExecLie(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = :t0, PRENOM_RESP = :t1 WHERE ELEVE_ID = %1").arg(id),
            {QStringLiteral("Lemaître"), QStringLiteral("Zoé")});
    // Computed from the very names given to the address, so the corrected account is bound to meet
    // this login on the other one.
    const QString pris = MakeUserCode(QStringLiteral("Lemaître"), QStringLiteral("Zoé"));
    ExecLie(QStringLiteral("UPDATE PARENT SET CODE_LOGIN = :t0 WHERE PARENT_ID = %1").arg(autre), {pris});
    MakeMain(true, 2048 | 1);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.refuse);
        // The row before has corrected the name; without its accent again, the account differs
        // from the address and the warning returns.
        main->Ecole()->GetParents()->FindById(compte)->NOM = QStringLiteral("Lemaitre");
        FausseSynchroParents plateforme;
        plateforme.refuse = r.refuse;
        plateforme.Installe();
        Ouvre(id);
        ASSERT_FALSE(panneau->panAvertissementResp->isHidden());
        ScriptedMessageResponder boites({r.refuse ? MessageAnswer::Ok : MessageAnswer::No});
        TLumevalEtudiant::De(*form).ulblOrthographeResp1Click();

        // The account goes alone, without link ids, since correcting a name changes no link.
        EXPECT_EQ(plateforme.appels.last(), QStringLiteral("EnvoieParents %1 0").arg(compte));
        // The base login belongs to the other account, hence the 1. The second row expects the
        // same: the account's own login does not count as taken, so it does not move on to 2.
        EXPECT_EQ(Lit(QStringLiteral("SELECT CODE_LOGIN FROM PARENT WHERE PARENT_ID = %1").arg(compte)).toString(),
                  pris + QLatin1Char('1'));
        EXPECT_EQ(Lit(QStringLiteral("SELECT NOM FROM PARENT WHERE PARENT_ID = %1").arg(compte)).toString(),
                  QStringLiteral("Lemaître"));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QString::fromUtf8(r.message));
        // After a refusal the warning stays, although the saved names now agree.
        EXPECT_EQ(panneau->panAvertissementResp->isHidden(), !r.refuse);
        if (!r.refuse) {
            EXPECT_EQ(panneau->edLoginResp->text(), pris + QLatin1Char('1'));
            EXPECT_TRUE(panneau->lblRespModifier->text().startsWith(QStringLiteral("Modifié le : ")));
            EXPECT_FALSE(panneau->lblRespModifier->isHidden());
        }
    }
}

// Opening needs the responsable's names.
TEST_F(PanneauxLumevalTest, OpeningWithoutNamesIsRefused)
{
    // One row blanks the surname with a space, the other the first name with an empty text: either
    // one missing is enough, and a space counts as missing.
    struct Row
    {
        bool responsable2;
        const char *colonne;
        const char *message;
    } rows[] = {
        {false, "NOM_RESP", "Aucun nom ou prénom n'est assigné au 1er responsable"},
        {true, "RESPONSABLE2_PRENOM", "Aucun nom ou prénom n'est assigné au 2e responsable"},
    };
    const int id = Ordinaire(5);
    // Closed for both responsables before the window is made, so the box starts unchecked on
    // either page.
    ExecLie(QStringLiteral("UPDATE PARENT_ELEVE SET FLG_STATUT = 0 WHERE ELEVE_ID = %1").arg(id));
    // Both columns are blanked at once because the window is made in the first pass and reused in
    // the second.
    ExecLie(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = ' ', RESPONSABLE2_PRENOM = '' WHERE ELEVE_ID = %1").arg(id));
    // Outside the loop: the count at the end covers both rows.
    FausseSynchroParents plateforme;
    plateforme.Installe();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.colonne);
        Ouvre(id, r.responsable2);
        ASSERT_FALSE(panneau->cbLumevalResp->isChecked());
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        panneau->cbLumevalResp->click();
        EXPECT_FALSE(panneau->cbLumevalResp->isChecked());
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QString::fromUtf8(r.message));
    }
    EXPECT_EQ(plateforme.NombreEnvois(), 0);
}

// The parents' letter: the repeated links purged first, then the new letters
// over the school's documents when both settings are on, else the older
// letter.
TEST_F(PanneauxLumevalTest, TheLetterFollowsTheSettings)
{
    // The new letters need mail2 and docUse together, so each is turned off once. The "no" row has
    // both on: the answer alone stops the preview.
    struct Row
    {
        const char *cas;
        bool oui, mail2, docUse;
        const char *apercu; // the previewed document's title, or none
    } rows[] = {
        {"no", false, true, true, nullptr},
        {"old letter", true, true, false, "Document d'accès à la plateforme internet"},
        {"old letter, no mail", true, false, true, "Document d'accès à la plateforme internet"},
        {"new letters", true, true, true, "Document de connexion à la plateforme internet"},
    };
    // The school's secondary letter, as its documents' table holds it.
    ExecLie(QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_USER (DOCUMENT_USER_ID INTEGER PRIMARY KEY, "
                           "LIBELLE VARCHAR(250), TYPE_DOC INTEGER, CONTENU TEXT, FLG_EN_TETE INTEGER, "
                           "FLG_ADRESSE INTEGER, TYPE_ENVOI INTEGER, FLG_VIREMENT INTEGER)"));
    // Added before the window is made, and once for all rows.
    ExecLie(QStringLiteral("INSERT INTO DOCUMENT_USER (DOCUMENT_USER_ID, LIBELLE, TYPE_DOC, CONTENU, FLG_EN_TETE, "
                           "FLG_ADRESSE, TYPE_ENVOI, FLG_VIREMENT) VALUES (112, :t0, 11, :t1, 1, 0, 0, 0)"),
            {QStringLiteral("Lettre Lumeval"), QStringLiteral("{\\rtf1\\ansi [NomResponsable] [Login]\\par}")});
    const int id = Ordinaire(6);
    const int compte = CompteDe(id, false);
    ASSERT_NE(compte, 0);
    MakeMain(true, 2048 | 1);
    QStringList apercus;
    SetReportPreviewHandler([&](TReportDocument &document) {
        apercus << document.Title();
        return false;
    });
    // The handler refers to local variables, so it must be removed however the test ends,
    // including when an ASSERT returns early.
    const auto restaure = qScopeGuard([] { SetReportPreviewHandler(nullptr); });
    const QString liens =
        QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE PARENT_ID = %1 AND ELEVE_ID = %2").arg(compte).arg(id);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.cas);
        // A repeated link of the pupil to the account.
        ExecLie(QStringLiteral("INSERT INTO PARENT_ELEVE (PARENT_ELEVE_ID, ELEVE_ID, PARENT_ID, FLG_STATUT) "
                               "VALUES (%1, %2, %3, 1)")
                    .arg(900000 + int(&r - rows))
                    .arg(id)
                    .arg(compte));
        // Inserted ids follow the row's index, 900000 to 900003, so that a link left by "no" does
        // not clash with the next. From one original link, "no" goes to 2 and stays there; the
        // next row reaches 3 and is purged to 1; the others go from 2 to 1.
        const int avant = Lit(liens).toInt();
        ASSERT_GE(avant, 2);
        GlobalParams.PRJ_MAIL2 = r.mail2;
        GlobalParams.PRJ_DOCUSE = r.docUse;
        // Emptied for each row, so that a title seen earlier cannot pass for this row's.
        apercus.clear();
        Ouvre(id);
        ScriptedMessageResponder boites({r.oui ? MessageAnswer::Yes : MessageAnswer::No});
        TLumevalEtudiant::De(*form).ProposeDocumentParents(false);
        // The purge belongs to the Yes answer: after No, the repeated links are still there.
        EXPECT_EQ(Lit(liens).toInt(), r.oui ? 1 : avant);
        EXPECT_EQ(apercus, r.apercu ? QStringList{QString::fromUtf8(r.apercu)} : QStringList());
        ASSERT_EQ(boites.Shown().size(), 1) << boites.Shown().last().text.toStdString();
    }
}

// A user who may not change the year's data changes no access either.
TEST_F(PanneauxLumevalTest, ReadOnlyUserChangesNoAccess)
{
    const int id = Ordinaire(7);
    FausseSynchroParents plateforme;
    plateforme.Installe();
    // The first argument is what differs from the other cases; the rights value is the same, so
    // the panel is there but disabled.
    MakeMain(false, 2048 | 1);
    Ouvre(id);
    ASSERT_TRUE(panneau->cbLumevalResp->isChecked());
    EXPECT_FALSE(panneau->isEnabled());
    // Whatever reaches the handler: the box goes back, nothing is sent.
    panneau->cbLumevalResp->setChecked(false);
    // No answer is scripted, as no question is expected.
    ScriptedMessageResponder boites;
    // Called directly, because a disabled panel takes no clicks. setChecked above works all the
    // same and leaves the box as a click would have.
    TLumevalEtudiant::De(*form).cbLumevalResp1MouseUp();
    TLumevalEtudiant::De(*form).ulblOrthographeResp1Click();
    EXPECT_TRUE(panneau->cbLumevalResp->isChecked());
    EXPECT_EQ(plateforme.NombreEnvois(), 0);
    // The box is back, and the stored account has not been closed either.
    EXPECT_EQ(Statut("PARENT", CompteDe(id, false)), 1);
}

} // namespace etudianttest
