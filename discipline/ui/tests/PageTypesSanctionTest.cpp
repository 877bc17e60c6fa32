// The "Types de sanction" page of the school parameters: each button writes
// the sanction types at once, a refusal is shown and keeps what was typed.
#include "discipline/ui/PageTypesSanction.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "shell/Frm_Login.h"
#include "shell/tests/PagesParam.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

using M = MessageAnswer;

class PageTypesSanction : public ::testing::Test
{
protected:
    PageTypesSanction()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({8, 0, 2024});
        InsertUser(*DataModule1->DBItm,
                   {QStringLiteral("SECR"), QStringLiteral("-"), (1 << 15) - 1, QStringLiteral("1")});
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECR");
        StartSession(login);
    }

    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    PagesParamInstallees pages{&InstallParamTypesSanction};
};

struct TEtape
{
    const char *nom;
    const char *selection; // null: none chosen
    const char *libelle;
    const char *famille;
    QPushButton *TPageTypesSanction::*bouton;
    QList<M> reponses;
    QStringList boites;
    const char *requete; // what the step leaves in the database
    const char *attendu;
};

TEST_F(PageTypesSanction, ButtonsWriteAndRefusalsKeepTheInput)
{
    ExecSql(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT) "
                           "VALUES (1, 5, '2024-10-01 00:00:00', 'x')"));
    ExecSql(QStringLiteral("INSERT INTO SANCTION_DISCIPLINE (SANCTION_ID, FAIT_ID, TYPE, REALISE) "
                           "VALUES (1, 1, 'Retenue 1H', '1')"));
    const QString confirmation =
        QStringLiteral("Confirmez-vous la suppression définitive cette information ?");
    const TEtape etapes[] = {
        {"ajout",
         nullptr,
         "Travail d'intérêt général",
         "Punition",
         &TPageTypesSanction::btnAjouterTypeSanction,
         {},
         {},
         "SELECT FAMILLE FROM TYPE_SANCTION WHERE LIBELLE = 'Travail d''intérêt général'",
         "Punition"},
        {"libellé déjà pris",
         nullptr,
         "retenue 1h",
         "Retenue",
         &TPageTypesSanction::btnAjouterTypeSanction,
         {M::Ok},
         {QStringLiteral("Il existe déjà une sanction portant le même libellé")},
         "SELECT COUNT(*) FROM TYPE_SANCTION WHERE UPPER(LIBELLE) = 'RETENUE 1H'",
         "1"},
        {"renommage",
         "Travail d'intérêt général",
         "Travail collectif",
         "",
         &TPageTypesSanction::btnModifierTypeSanction,
         {},
         {},
         "SELECT COALESCE(FAMILLE, '-') FROM TYPE_SANCTION WHERE LIBELLE = 'Travail collectif'",
         "-"},
        {"type utilisé",
         "Retenue 1H",
         "Retenue 1H",
         "Retenue",
         &TPageTypesSanction::btnSupprimerTypeSanction,
         {M::Yes, M::Ok},
         {confirmation,
          QStringLiteral("Ce type de sanction est utilisé par des sanctions enregistrées : il ne "
                         "peut pas être supprimé.")},
         "SELECT COUNT(*) FROM TYPE_SANCTION WHERE LIBELLE = 'Retenue 1H'",
         "1"},
        {"suppression refusée par l'utilisateur",
         "Travail collectif",
         "Travail collectif",
         "",
         &TPageTypesSanction::btnSupprimerTypeSanction,
         {M::No},
         {confirmation},
         "SELECT COUNT(*) FROM TYPE_SANCTION WHERE LIBELLE = 'Travail collectif'",
         "1"},
        {"suppression",
         "Travail collectif",
         "Travail collectif",
         "",
         &TPageTypesSanction::btnSupprimerTypeSanction,
         {M::Yes},
         {confirmation},
         "SELECT COUNT(*) FROM TYPE_SANCTION WHERE LIBELLE = 'Travail collectif'",
         "0"},
        {"libellé vide",
         nullptr,
         "   ",
         "Renvoi",
         &TPageTypesSanction::btnAjouterTypeSanction,
         {M::Ok},
         {QStringLiteral("Le libellé de la sanction est obligatoire.")},
         "SELECT COUNT(*) FROM TYPE_SANCTION WHERE TRIM(LIBELLE) = ''",
         "0"},
    };

    TFrmParam frm;
    auto *page = dynamic_cast<TPageTypesSanction *>(PageParam(frm, QStringLiteral("Types de sanction")));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->lvTypesSanction->topLevelItemCount(),
              FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")).toInt());
    for (const TEtape &e : etapes) {
        SCOPED_TRACE(e.nom);
        if (e.selection)
            ASSERT_TRUE(SelectionneLigne(page->lvTypesSanction, QString::fromUtf8(e.selection)));
        page->edLibelleSanction->setText(QString::fromUtf8(e.libelle));
        page->cmbFamilleSanction->setCurrentText(QString::fromUtf8(e.famille));
        ScriptedMessageResponder boites;
        for (M r : e.reponses)
            boites.Script(r);
        (page->*e.bouton)->click();
        QStringList montrees;
        for (const MessageRequest &b : boites.Shown())
            montrees << b.text;
        EXPECT_EQ(montrees, e.boites);
        EXPECT_EQ(FirstValue(QString::fromUtf8(e.requete)).toString(), QString::fromUtf8(e.attendu));
        // The list follows the table; what was typed stays in the edit.
        EXPECT_EQ(page->lvTypesSanction->topLevelItemCount(),
                  FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")).toInt());
        EXPECT_EQ(page->edLibelleSanction->text(), QString::fromUtf8(e.libelle));
    }
}

} // namespace
