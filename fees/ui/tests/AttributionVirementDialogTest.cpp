// The re-assignment dialog: its choices, the person lists and the warnings
// that keep it open.

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/ui/Frm_ChangementMouvement.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

QList<TChoixPersonne> ElevesDialogue()
{
    return {{QStringLiteral("Petit Hugo"), 12}, {QStringLiteral("Durand Léa (radié)"), 11}};
}

QList<TChoixPersonne> PersonnelDialogue()
{
    return {{QStringLiteral("Vasseur Anne (archivé)"), 7}, {QStringLiteral("Lambert Marc"), 8}};
}

QStringList Entrees(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

TEST(ChangementMouvement, ShowsTheModulesAndSortedLists)
{
    for (const bool garderie : {false, true}) {
        TFrmChangementMouvement dlg;
        dlg.SetGarderie(garderie);
        dlg.SetPersonnes(ElevesDialogue(), PersonnelDialogue());
        QStringList modules{QStringLiteral("Veuillez sélectionner un module"), QStringLiteral("Module frais"),
                            QStringLiteral("Module repas")};
        if (garderie)
            modules << QStringLiteral("Module garderie");
        dlg.show();
        EXPECT_EQ(Entrees(dlg.cmbModule), modules);
        EXPECT_EQ(dlg.cmbModule->currentIndex(), 0);
        EXPECT_EQ(Entrees(dlg.cmbListeEleve),
                  QStringList({QStringLiteral("Durand Léa (radié)"), QStringLiteral("Petit Hugo")}));
        EXPECT_EQ(Entrees(dlg.cmbPersonnel),
                  QStringList({QStringLiteral("Lambert Marc"), QStringLiteral("Vasseur Anne (archivé)")}));
        EXPECT_TRUE(dlg.MemeEleve());
        EXPECT_FALSE(dlg.pnlPersonne->isVisible());
    }
}

// "Valider" keeps the dialog open with the matching warning until the
// choices are complete; a staff member forces the meal module.
TEST(ChangementMouvement, ValiderChecksTheChoices)
{
    const struct
    {
        const char *nom;
        std::function<void(TFrmChangementMouvement &)> choisit;
        const char *avertissement; // empty: accepted
        int module, eleve, personnel;
    } cas[] = {
        {"no module", [](TFrmChangementMouvement &) {}, "Vous n'avez pas sélectionné de module.", 0, 0, 0},
        {"same pupil, fees", [](TFrmChangementMouvement &d) { d.cmbModule->setCurrentIndex(1); }, "", 1, 0,
         0},
        {"another pupil not chosen",
         [](TFrmChangementMouvement &d) {
             d.rbAutreEleve->click();
             d.rbEleve->click();
             d.cmbModule->setCurrentIndex(2);
         },
         "Vous n'avez pas sélectionné d'élève", 2, 0, 0},
        {"another person, no radio",
         [](TFrmChangementMouvement &d) {
             d.rbAutreEleve->click();
             d.cmbModule->setCurrentIndex(1);
         },
         "Vous n'avez pas sélectionné d'élève", 1, 0, 0},
        {"a pupil typed in another case",
         [](TFrmChangementMouvement &d) {
             d.rbAutreEleve->click();
             d.rbEleve->click();
             d.cmbListeEleve->setEditText(QStringLiteral("petit hugo"));
             d.cmbModule->setCurrentIndex(1);
         },
         "", 1, 12, 0},
        {"a staff member not chosen",
         [](TFrmChangementMouvement &d) {
             d.rbAutreEleve->click();
             d.rbPersonnel->click();
         },
         "Vous n'avez pas sélectionné de membre du personnel", 2, 0, 0},
        {"a staff member after a pupil",
         [](TFrmChangementMouvement &d) {
             d.rbAutreEleve->click();
             d.rbEleve->click();
             d.cmbListeEleve->setCurrentIndex(1);
             d.cmbModule->setCurrentIndex(1);
             d.rbPersonnel->click();
             d.cmbPersonnel->setCurrentIndex(0);
         },
         "", 2, 0, 8},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        TFrmChangementMouvement dlg;
        dlg.SetPersonnes(ElevesDialogue(), PersonnelDialogue());
        const bool accepte = QString::fromUtf8(c.avertissement).isEmpty();
        ScriptedMessageResponder boxes(accepte ? std::initializer_list<MessageAnswer>{}
                                               : std::initializer_list<MessageAnswer>{MessageAnswer::Ok});
        bool resteOuvert = false;
        ScopedModalHandler handler([&](QDialog &d) {
            auto &f = static_cast<TFrmChangementMouvement &>(d);
            c.choisit(f);
            f.bntValider->click();
            resteOuvert = f.isVisible();
            if (resteOuvert)
                f.PNGButton1->click();
            return f.result();
        });
        const int r = ShowModal(dlg);
        EXPECT_EQ(r, accepte ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(resteOuvert, !accepte);
        ASSERT_EQ(boxes.Shown().size(), accepte ? 0 : 1);
        if (!accepte)
            EXPECT_EQ(boxes.Shown().front().text, QString::fromUtf8(c.avertissement));
        EXPECT_EQ(dlg.Module(), c.module);
        EXPECT_EQ(dlg.EleveId(), c.eleve);
        EXPECT_EQ(dlg.PersonnelId(), c.personnel);
    }
}

// The staff radio clears and locks the pupil list and the module; the pupil
// radio gives them back.
TEST(ChangementMouvement, PersonRadiosSwitchTheLists)
{
    TFrmChangementMouvement dlg;
    dlg.SetPersonnes(ElevesDialogue(), PersonnelDialogue());
    dlg.show();
    dlg.rbAutreEleve->click();
    EXPECT_TRUE(dlg.pnlPersonne->isVisible());
    EXPECT_FALSE(dlg.cmbListeEleve->isEnabled());
    EXPECT_FALSE(dlg.cmbPersonnel->isEnabled());
    dlg.rbEleve->click();
    dlg.cmbListeEleve->setCurrentIndex(0);
    dlg.rbPersonnel->click();
    EXPECT_TRUE(dlg.cmbListeEleve->currentText().isEmpty());
    EXPECT_FALSE(dlg.cmbListeEleve->isEnabled());
    EXPECT_EQ(dlg.cmbModule->currentIndex(), 2);
    EXPECT_FALSE(dlg.cmbModule->isEnabled());
    dlg.cmbPersonnel->setCurrentIndex(1);
    dlg.rbEleve->click();
    EXPECT_TRUE(dlg.cmbPersonnel->currentText().isEmpty());
    EXPECT_TRUE(dlg.cmbModule->isEnabled());
    dlg.rbMemeEleve->click();
    EXPECT_FALSE(dlg.pnlPersonne->isVisible());
}
