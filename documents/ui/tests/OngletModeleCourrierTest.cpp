// The letter templates' tab that the fee and meal settings share: a stored
// template shown in the editor, and a save with the refusals the windows
// rely on to keep editing.

#include "documents/ui/OngletModeleCourrier.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "documents/DocumentsSchema.h"
#include "documents/ModelesCourrier.h"
#include "documents/ui/EditeurCourrier.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTextEdit>
#include <QToolBar>

namespace {

const TDescriptionModelesCourrier kOcModeles{
    {.Module = ModuleDroit::FraisScolaire},
    "Modèle d'essai",
    {{"Lettre d'essai", "OC_ESSAI"}, {"Autre lettre", "OC_AUTRE"}},
};

TDescriptionOngletCourrier OcDescription()
{
    return {
        .Modeles = &kOcModeles,
        .NomChoix = "cmbEssai",
        .NomAdresse = "cbEssai",
        .Champs =
            [](const QString &code) {
                return ChampsEleveCourrier({{code, QStringLiteral("[Code]")}});
            },
    };
}

void OcPoseModele(const char *contenu, bool adresse)
{
    ExecSql(QStringLiteral("DELETE FROM DOCUMENTS WHERE CODE_DOC = 'OC_ESSAI'"));
    if (contenu)
        ExecSql(QStringLiteral(
                    "INSERT INTO DOCUMENTS (CODE_DOC, CONTENU, FLG_ADRESSE) VALUES ('OC_ESSAI', '%1', %2)")
                    .arg(QString::fromLatin1(contenu), adresse ? QStringLiteral("1") : QStringLiteral("0")));
}

QStringList OcTextes(const ScriptedMessageResponder &boxes)
{
    QStringList textes;
    for (const MessageRequest &m : boxes.Shown())
        textes << m.text;
    return textes;
}

class OngletModeleCourrierTest : public ::testing::Test
{
protected:
    OngletModeleCourrierTest()
    {
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
    }

    std::unique_ptr<TestDataModule> env;
};

// The first template chosen with its fields; its row shown as RTF, as the
// plain text of an older template, or what can be read of a damaged one
// with a warning naming it; no row shows an empty letter. Reading locks the
// text and the address box and frees the chooser.
TEST_F(OngletModeleCourrierTest, ShowsTheStoredTemplate)
{
    const struct
    {
        const char *nom;
        const char *contenu; // none: no row
        bool adresse;
        const char *texte;
        bool avertit;
    } cas[] = {
        {"sans ligne", nullptr, true, "", false},
        {"RTF", "{\\rtf1 Bonjour [Nom]\\par}", true, "Bonjour [Nom]", false},
        {"texte d'un ancien modèle", "Bonjour [Nom]", false, "Bonjour [Nom]", false},
        {"RTF endommagé", "{\\rtf1 Bonjour [Nom]", true, "Bonjour [Nom]", true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        OcPoseModele(c.contenu, c.adresse);
        ScriptedMessageResponder boxes(c.avertit ? std::initializer_list<MessageAnswer>{MessageAnswer::Ok}
                                                 : std::initializer_list<MessageAnswer>{});
        TOngletModeleCourrier onglet(OcDescription());
        onglet.Remplit(kOcModeles.Modeles);
        onglet.Charge();
        onglet.SetLectureSeule(true);
        EXPECT_EQ(onglet.cmbChoix->objectName(), QStringLiteral("cmbEssai"));
        ASSERT_EQ(onglet.cmbChoix->count(), 2);
        EXPECT_EQ(onglet.cmbChoix->currentData().toString(), QStringLiteral("OC_ESSAI"));
        EXPECT_EQ(onglet.edCourrier->cmbChamps->count(), 12);
        EXPECT_EQ(onglet.edCourrier->cmbChamps->itemText(11), QStringLiteral("OC_ESSAI"));
        EXPECT_EQ(onglet.edCourrier->reDocument->toPlainText().trimmed(), QString::fromLatin1(c.texte));
        EXPECT_EQ(onglet.cbAdresse->isChecked(), c.contenu && c.adresse);
        EXPECT_TRUE(onglet.LectureSeule());
        EXPECT_TRUE(onglet.cmbChoix->isEnabled());
        EXPECT_FALSE(onglet.cbAdresse->isEnabled());
        EXPECT_FALSE(onglet.edCourrier->tbEdition->isEnabled());
        const QStringList textes = OcTextes(boxes);
        ASSERT_EQ(textes.size(), c.avertit ? 1 : 0);
        if (c.avertit) {
            EXPECT_TRUE(textes[0].startsWith(QStringLiteral("Le modèle « Lettre d'essai » est endommagé : ")))
                << textes[0].toStdString();
            EXPECT_TRUE(textes[0].endsWith(QStringLiteral("\nSeule sa partie lisible est affichée.")));
        }

        // Another entry brings its own fields and row.
        onglet.cmbChoix->setCurrentIndex(1);
        Q_EMIT onglet.cmbChoix->activated(1);
        EXPECT_EQ(onglet.edCourrier->cmbChamps->itemText(11), QStringLiteral("OC_AUTRE"));
        EXPECT_TRUE(onglet.edCourrier->reDocument->toPlainText().isEmpty());
        EXPECT_FALSE(onglet.cbAdresse->isChecked());
    }
}

// A save makes the missing row with its label or writes the row read, then
// reads; another workstation's change or removal since the template was
// read, or a user without the module, refuses it: the user is told, the
// typed text stays in edition, the stored row is left as it is.
TEST_F(OngletModeleCourrierTest, SavesOrRefusesAndKeepsEditing)
{
    TUser sansModule = UtilisateurTousDroits();
    sansModule.Autorisation = 0;
    const struct
    {
        const char *nom;
        const char *stocke;     // none: no row
        const char *autrePoste; // the other workstation's statement meanwhile
        TUser utilisateur;
        const char *refus; // part of the warning; none: saved
        const char *reste; // CONTENU afterwards, none: no row
    } cas[] = {
        {"ligne faite", nullptr, nullptr, UtilisateurTousDroits(), nullptr, "Mon texte"},
        {"ligne écrite", "{\\rtf1 Ancien}", nullptr, UtilisateurTousDroits(), nullptr, "Mon texte"},
        {"changée entre-temps", "{\\rtf1 Ancien}",
         "UPDATE DOCUMENTS SET CONTENU = '{\\rtf1 Autre}' WHERE CODE_DOC = 'OC_ESSAI'",
         UtilisateurTousDroits(), "Modèle d'essai", "Autre"},
        {"ôtée entre-temps", "{\\rtf1 Ancien}", "DELETE FROM DOCUMENTS WHERE CODE_DOC = 'OC_ESSAI'",
         UtilisateurTousDroits(), "Modèle d'essai", nullptr},
        {"sans le module", "{\\rtf1 Ancien}", nullptr, sansModule, "Vous n'êtes pas autorisé", "Ancien"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        OcPoseModele(c.stocke, false);
        SessionDroits session(c.utilisateur);
        TOngletModeleCourrier onglet(OcDescription());
        onglet.Remplit(kOcModeles.Modeles);
        onglet.Charge();
        onglet.SetLectureSeule(false);
        EXPECT_FALSE(onglet.cmbChoix->isEnabled());
        onglet.edCourrier->reDocument->setPlainText(QStringLiteral("Mon texte"));
        onglet.cbAdresse->setChecked(true);
        if (c.autrePoste)
            env->Db().Connect(QStringLiteral("autre-poste"))->Execute(QString::fromUtf8(c.autrePoste));
        ScriptedMessageResponder boxes(c.refus ? std::initializer_list<MessageAnswer>{MessageAnswer::Ok}
                                               : std::initializer_list<MessageAnswer>{});

        EXPECT_EQ(onglet.Enregistre(), c.refus == nullptr);

        const QStringList textes = OcTextes(boxes);
        ASSERT_EQ(textes.size(), c.refus ? 1 : 0) << textes.join(u'|').toStdString();
        if (c.refus)
            EXPECT_TRUE(textes[0].contains(QString::fromUtf8(c.refus))) << textes[0].toStdString();
        EXPECT_EQ(onglet.LectureSeule(), c.refus == nullptr);
        EXPECT_EQ(onglet.cmbChoix->isEnabled(), c.refus == nullptr);
        EXPECT_EQ(onglet.edCourrier->reDocument->toPlainText(), QStringLiteral("Mon texte"));
        const QVariant contenu =
            FirstValue(QStringLiteral("SELECT CONTENU FROM DOCUMENTS WHERE CODE_DOC = 'OC_ESSAI'"));
        EXPECT_EQ(contenu.isValid() && !contenu.isNull(), c.reste != nullptr);
        if (c.reste)
            EXPECT_TRUE(contenu.toString().contains(QLatin1String(c.reste)))
                << contenu.toString().toStdString();
        if (!c.refus) {
            EXPECT_EQ(
                FirstValue(QStringLiteral("SELECT FLG_ADRESSE FROM DOCUMENTS WHERE CODE_DOC = 'OC_ESSAI'"))
                    .toInt(),
                1);
            if (!c.stocke)
                EXPECT_EQ(FirstValue(
                              QStringLiteral("SELECT DESCRIPTION FROM DOCUMENTS WHERE CODE_DOC = 'OC_ESSAI'"))
                              .toString(),
                          QStringLiteral("Lettre d'essai"));
            // Saved again from what it wrote: no conflict with itself.
            onglet.SetLectureSeule(false);
            onglet.edCourrier->reDocument->setPlainText(QStringLiteral("Mon second texte"));
            EXPECT_TRUE(onglet.Enregistre());
        }
    }
}

} // namespace
