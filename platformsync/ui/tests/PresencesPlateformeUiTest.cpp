// The interactive side of the attendance exchange: the conflict dialog
// answered as a user would (its "always" box included), and the main
// window's resend of the year's absences on the fake platform.

#include "platformsync/tests/PresencesFixture.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Classe_Professeurs.h"
#include "platformsync/ReceptionsResultats.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "platformsync/ui/PresencesPlateformeUi.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "students/ui/Frm_ConsolidationAbsence.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using presencestest::PresencesFixture;

// Adds to the attendance fixture the interactive parts, namely the conflict dialog and the main
// window, and restores the global parameters after each test.
class PresencesFenetresTest : public PresencesFixture
{
protected:
    void SetUp() override
    {
        // Saved ahead of the base SetUp(), so the copy predates whatever that call changes.
        m_sauves = GlobalParams;
        PresencesFixture::SetUp();
        DataModule1->LoadParameters();
        InstallPresencesPlateforme();
    }
    void TearDown() override
    {
        // The window must be gone before the base takes down what it works on.
        m_main.reset();
        PresencesFixture::TearDown();
        GlobalParams = m_sauves;
    }
    // "kind/author" of the stored row, "-" when none.
    static QString Lu(int eleve, TDateTime jour, int periode)
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT TYPE_ABSENCE, PROF_ID FROM ABSENCES WHERE ELEVE_ID = :e AND DATE_ABS >= :d "
                                   "AND DATE_ABS < :f AND HEURE = :p"));
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleve);
        // The day is a half-open interval, from jour up to but not including the next day, so a
        // row stored with a time of day is still found.
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("f")).SetAsDateTime(jour + 1);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(periode);
        q.Open();
        if (q.Eof())
            return QStringLiteral("-");
        // "S" means the row has no teacher and "T" that it has one: "1/S" is kind 1 without a
        // teacher.
        return QStringLiteral("%1/%2").arg(q.Fields(0).AsInteger()).arg(q.Fields(1).IsNull() ? "S" : "T");
    }

    TQuioGlobalParams m_sauves;
    std::unique_ptr<TFrmMain> m_main;
};

// Three conflicts on the same day need only two dialogs: the first answer counts once, while the
// second ticks the box that settles the third.
TEST_F(PresencesFenetresTest, TheDialogDecidesAndItsBoxKeepsTheUserForTheRest)
{
    const TDateTime jour = Jour(2024, 10, 8);
    // The user's own encodings, stored beforehand, are what the received presences will
    // contradict.
    for (int p : {2, 3, 4})
        AjouteAbsence(Eleve(0), jour, p, kAbsent, 0, Moment(2024, 10, 1, 9));
    OuvreEcole();
    TEleve *eleve = m_ecole->GetEleveById(Eleve(0));
    TProfesseur *prof = m_ecole->GetProfesseurs()->FindById(Prof(0));
    QStringList vus;
    int reponse = 0;
    // Runs in place of each modal dialog. Any dialog of another type is rejected, so it cannot
    // block the test.
    ScopedModalHandler utilisateur([&](QDialog &d) {
        auto *f = dynamic_cast<TFrmConsolidationAbsence *>(&d);
        if (!f)
            return int(QDialog::Rejected);
        vus << f->lblEleve->text() + QLatin1Char('|') + f->lblNomProfesseur->text() + QLatin1Char('|') +
                   f->lblNomUtilisateur->text();
        if (reponse == 0) {
            // The user's encoding, this time.
            QTest::mouseClick(f->btnUtilisateur, Qt::LeftButton);
        } else {
            QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
            EXPECT_TRUE(f->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/controle-encodage-absences.png")));
            // Ticked before the click, because the click is what ends the dialog.
            f->cbToujoursUtilisateur->setChecked(true);
            QTest::mouseClick(f->btnProfesseur, Qt::LeftButton);
        }
        ++reponse;
        // The result set by the button clicked above is passed on as if the user had closed the
        // dialog.
        return d.result();
    });
    // One object serves the three calls, as it carries the "always" choice from one to the next.
    TPresencesRecues etat(true);
    etat.AppliquePresence(2, *eleve, prof, jour);
    etat.AppliquePresence(3, *eleve, prof, jour);
    etat.AppliquePresence(4, *eleve, prof, jour);
    eleve->ReleaseAbsences();
    ASSERT_EQ(vus.size(), 2);
    // The pupil (with his class), the teacher and the user who encoded.
    const QStringList champs = vus.at(0).split(QLatin1Char('|'));
    EXPECT_TRUE(champs.value(0).startsWith(eleve->GetNomPrenom())) << champs.value(0).toStdString();
    EXPECT_EQ(champs.value(1), prof->GetFullName());
    EXPECT_EQ(champs.value(2), QStringLiteral("SECR"));
    // Period 2 keeps the user's absence, as chosen in the first dialog.
    EXPECT_EQ(Lu(Eleve(0), jour, 2), QStringLiteral("1/S"));
    // The teacher's button still decides this period although the box was ticked; the box acts
    // from the next conflict on.
    EXPECT_EQ(Lu(Eleve(0), jour, 3), QStringLiteral("0/T"));
    // Not asked again: the box keeps the user's encoding.
    EXPECT_EQ(Lu(Eleve(0), jour, 4), QStringLiteral("1/S"));
    EXPECT_TRUE(etat.GardeEncodageUtilisateur());
}

TEST_F(PresencesFenetresTest, TheMainWindowSendsTheWholeYearMonthByMonth)
{
    // One absence is added here, yet eleven uploads are expected below, so the sending is not one
    // upload per added row.
    AjouteAbsence(Eleve(0), Jour(2024, 9, 10), 1, kAbsent, 0, Moment(2024, 9, 10, 9));
    m_main = OuvreSessionPrincipale(QStringLiteral("DIRECTION"), (1 << ModuleDroit::Lumeval) | (1 << ModuleDroit::Absences),
                                    ModuleDroit::Lumeval, QSize(1300, 700));
    // Found by object name; the label is checked separately.
    auto *commande = m_main->findChild<QAction *>(QStringLiteral("mnuEnvoiAbsencesLumeval"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Envoyer toutes les absences de l'année vers Lumeval"));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    commande->trigger();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Toutes les absences de l'année ont été envoyées vers Lumeval."));
    EXPECT_EQ(m_plateforme->Televersements().size(), 11u);
}

// The mask holds the Absences bit but not the Lumeval one.
TEST_F(PresencesFenetresTest, AUserWithoutThePlatformRightSendsNothing)
{
    m_main = OuvreSessionPrincipale(QStringLiteral("ACCUEIL"), 1 << ModuleDroit::Absences, ModuleDroit::Absences,
                                    QSize(1300, 700));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // Called directly, so the refusal is shown to come from the function itself and not from a
    // hidden menu entry.
    EXPECT_FALSE(EnvoieAbsencesAnnee(m_main.get()));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text, kRefusDroit);
    // An empty log means the right is checked before the platform is contacted at all.
    EXPECT_TRUE(m_plateforme->Journal().empty());
}

} // namespace
