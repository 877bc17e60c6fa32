// "&Informations Utilisateur": the logged-in user's counter of justification
// numbers, asked about before it is written, refused when it is no whole
// number.
#include "absences/ui/DlgUtilisateur.h"
#include "absences/tests/AbsencesFixture.h"
#include "core/base/ui/ModalRunner.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

using M = MessageAnswer;

class DlgUtilisateurUi : public AbsencesDb
{
protected:
    DlgUtilisateurUi()
    {
        InstallDlgUtilisateur();
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")));
        Ecrit(12);
    }
    ~DlgUtilisateurUi() override
    {
        main.reset();
        ShellHooks().InformationsUtilisateur = nullptr;
    }
    static void Ecrit(int n)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE UTILISATEUR SET CPT_JUSTIFICATIF = :iN WHERE USER_CODE = 'SECR'"));
        q.ParamByName(QStringLiteral("iN")).SetAsInteger(n);
        q.ExecSQL();
    }
    static int Stocke()
    {
        return FirstValue(QStringLiteral("SELECT CPT_JUSTIFICATIF FROM UTILISATEUR WHERE USER_CODE = 'SECR'"))
            .toInt();
    }
    // Opens the dialog from the menu; `agit` plays the user on the shown dialog.
    void Ouvre(const std::function<void(TFrmUtilisateur &)> &agit)
    {
        bool vu = false;
        ScopedModalHandler h([&](QDialog &d) {
            auto *dlg = qobject_cast<TFrmUtilisateur *>(&d);
            EXPECT_NE(dlg, nullptr);
            vu = true;
            if (dlg)
                agit(*dlg);
            return d.result();
        });
        ASSERT_TRUE(main->mnuInformationsUtilisateur->isEnabled());
        main->mnuInformationsUtilisateur->trigger();
        EXPECT_TRUE(vu);
    }
    static void Tape(TFrmUtilisateur &d, const QString &texte)
    {
        d.edNumJus->setText(texte);
        d.edNumJus->setModified(true);
    }

    std::unique_ptr<TFrmMain> main;
};

TEST_F(DlgUtilisateurUi, ShowsTheUserAndHisCounter)
{
    Ouvre([](TFrmUtilisateur &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Infos"));
        EXPECT_EQ(d.edCode->text(), QStringLiteral("SECR"));
        EXPECT_EQ(d.edNom->text(), QStringLiteral("Nom SECR"));
        EXPECT_TRUE(d.edNom->isReadOnly());
        EXPECT_EQ(d.edNumJus->text(), QStringLiteral("12"));
        ScriptedMessageResponder aucune;
        d.btnFermer->click();
        EXPECT_TRUE(aucune.Shown().isEmpty());
    });
}

// Leaving the field with the same number asks nothing; Oui writes, Non puts
// the stored number back; closing with a change asks before closing.
TEST_F(DlgUtilisateurUi, ChangesAreAskedAboutBeforeTheyAreWritten)
{
    const QString question = QStringLiteral("Confirmez-vous la modification du compteur de justificatif ?");
    const struct
    {
        const char *texte;
        bool parFermeture;
        std::vector<M> reponses;
        int stocke;
        const char *affiche;
    } cas[] = {
        {"12", false, {}, 12, "12"},      {"20", false, {M::Yes}, 20, "20"}, {"25", false, {M::No}, 12, "12"},
        {"30", true, {M::Yes}, 30, "30"}, {"31", true, {M::No}, 12, "12"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        Ecrit(12);
        Ouvre([&](TFrmUtilisateur &d) {
            ScriptedMessageResponder reponses;
            for (M r : c.reponses)
                reponses.Script(r);
            Tape(d, QLatin1String(c.texte));
            if (c.parFermeture) {
                d.btnFermer->click();
                EXPECT_FALSE(d.isVisible());
            } else {
                EXPECT_TRUE(d.edNumJusExit());
            }
            ASSERT_EQ(reponses.Shown().size(), c.reponses.size());
            if (!c.reponses.empty())
                EXPECT_EQ(reponses.Shown()[0].text, question);
            EXPECT_EQ(d.edNumJus->text(), QLatin1String(c.affiche));
            EXPECT_FALSE(d.edNumJus->isModified());
            EXPECT_NE(DataModule1->QryUtilisateur.State(), TDataSetState::dsEdit);
        });
        EXPECT_EQ(Stocke(), c.stocke);
    }
}

// "1.5" and other texts: a warning, nothing written, no edit state, and the
// dialog stays open for a correction.
TEST_F(DlgUtilisateurUi, ANumberThatIsNotWholeIsRefused)
{
    for (const char *texte : {"1.5", "1,5", "abc", "", "-3"}) {
        SCOPED_TRACE(texte);
        Ouvre([&](TFrmUtilisateur &d) {
            ScriptedMessageResponder reponses{M::Ok};
            Tape(d, QLatin1String(texte));
            EXPECT_FALSE(d.edNumJusExit());
            ASSERT_EQ(reponses.Shown().size(), 1);
            EXPECT_EQ(reponses.Shown()[0].kind, MessageKind::Warning);
            // Closing with the same text is refused without a second box.
            d.reject();
            EXPECT_EQ(reponses.Shown().size(), 1);
            EXPECT_NE(DataModule1->QryUtilisateur.State(), TDataSetState::dsEdit);
            // The corrected text closes.
            Tape(d, QStringLiteral("12"));
            d.reject();
        });
        EXPECT_EQ(Stocke(), 12);
    }
}

} // namespace
