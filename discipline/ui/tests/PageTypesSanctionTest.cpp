// The "Types de sanction" page of the school parameters: each button writes
// the sanction types at once, a refusal is shown and keeps what was typed.
#include "discipline/ui/PageTypesSanction.h"
#include "core/Database.h"
#include "core/TBaseClasse.h"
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

// The constructor body fixes the order: schemas first, then the data module, the school, the user
// and last the session opened under that user's code. That is why `env` is a pointer filled in the
// body and not a plain member, which would be built before the schemas are registered.
class PageTypesSanction : public ::testing::Test
{
protected:
    PageTypesSanction()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({8, 0, 2024});
        // (1 << 15) - 1 is 32767, the fifteen lowest bits set, so the user holds each of those
        // rights.
        InsertUser(*DataModule1->DBItm,
                   {QStringLiteral("SECR"), QStringLiteral("-"), (1 << 15) - 1, QStringLiteral("1")});
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECR");
        StartSession(login);
    }

    // Declared first, so it is built before the constructor body opens the session and destroyed
    // after the other members.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    PagesParamInstallees pages{&InstallParamTypesSanction};
};

// The family of the type of that label, "-" for none; empty when no type has it.
QString Famille(const char *libelle)
{
    // COALESCE tells two cases apart: a type whose family is NULL gives "-", while a missing row
    // gives an empty string. The label is matched as written, so "retenue 1h" does not find
    // "Retenue 1H".
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COALESCE(FAMILLE, '-') FROM TYPE_SANCTION WHERE LIBELLE = :sLibelle"));
    q.ParamByName(QStringLiteral("sLibelle")).SetAsString(QString::fromUtf8(libelle));
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

struct TEtape
{
    const char *nom;
    const char *selection; // null: none chosen
    const char *libelle;
    const char *famille;
    // A pointer to member, so the table can name a button before the page exists; it is joined to
    // the page at the click.
    QPushButton *TPageTypesSanction::*bouton;
    // Answers in the order in which the boxes appear, one for each text in `boites`.
    QList<M> reponses;
    QStringList boites;
    const char *type;     // the label whose row the step leaves
    const char *attendue; // its family as Famille reads it
};

TEST_F(PageTypesSanction, ButtonsWriteAndRefusalsKeepTheInput)
{
    // One recorded sanction carries the label "Retenue 1H", which makes that type used and lets
    // the deletion step be refused even after the user has confirmed.
    ExecSql(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT) "
                           "VALUES (1, 5, '2024-10-01 00:00:00', 'x')"));
    ExecSql(QStringLiteral("INSERT INTO SANCTION_DISCIPLINE (SANCTION_ID, FAIT_ID, TYPE, REALISE) "
                           "VALUES (1, 1, 'Retenue 1H', '1')"));
    const QString conf = QStringLiteral("Confirmez-vous la suppression définitive cette information ?");
    const QString pris = QStringLiteral("Il existe déjà une sanction portant le même libellé");
    const QString utilise = QStringLiteral(
        "Ce type de sanction est utilisé par des sanctions enregistrées : il ne peut pas être supprimé.");
    const QString vide = QStringLiteral("Le libellé de la sanction est obligatoire.");
    using P = TPageTypesSanction;
    const auto ajout = &P::btnAjouterTypeSanction, modif = &P::btnModifierTypeSanction,
               supp = &P::btnSupprimerTypeSanction;
    const char *tig = "Travail d'intérêt général";
    const char *tc = "Travail collectif";
    const char *r1 = "Retenue 1H";
    // The steps share one page and one table, so their order counts: the first adds the type that
    // the third renames to "Travail collectif", the fifth leaves it in place and the sixth deletes
    // it. The duplicate is refused although only its case differs, and a label of three spaces
    // counts as empty.
    const TEtape etapes[] = {
        {"ajout", nullptr, tig, "Punition", ajout, {}, {}, tig, "Punition"},
        {"libellé déjà pris", nullptr, "retenue 1h", "Retenue", ajout, {M::Ok}, {pris}, "retenue 1h", ""},
        {"renommage sans famille", tig, tc, "", modif, {}, {}, tc, "-"},
        {"type utilisé", r1, r1, "Retenue", supp, {M::Yes, M::Ok}, {conf, utilise}, r1, "Retenue"},
        {"suppression refusée par l'utilisateur", tc, tc, "", supp, {M::No}, {conf}, tc, "-"},
        {"suppression", tc, tc, "", supp, {M::Yes}, {conf}, tc, ""},
        {"libellé vide", nullptr, "   ", "Renvoi", ajout, {M::Ok}, {vide}, "", ""},
    };

    TFrmParam frm;
    auto *page = dynamic_cast<TPageTypesSanction *>(PageParam(frm, QStringLiteral("Types de sanction")));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->lvTypesSanction->topLevelItemCount(),
              FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")).toInt());
    for (const TEtape &e : etapes) {
        SCOPED_TRACE(e.nom);
        // A step without a selection leaves the list alone. Selecting comes before typing, so the
        // typed values stand whatever the selection puts into the fields.
        if (e.selection)
            ASSERT_TRUE(SelectionneLigne(page->lvTypesSanction, QString::fromUtf8(e.selection)));
        page->edLibelleSanction->setText(QString::fromUtf8(e.libelle));
        page->cmbFamilleSanction->setCurrentText(QString::fromUtf8(e.famille));
        // The returned texts are compared as a whole, so an unexpected box fails the step as much
        // as a missing one.
        EXPECT_EQ(CliqueRepondant(page->*e.bouton, e.reponses), e.boites);
        EXPECT_EQ(Famille(e.type), QString::fromUtf8(e.attendue));
        // The list follows the table; what was typed stays in the edit.
        EXPECT_EQ(page->lvTypesSanction->topLevelItemCount(),
                  FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION")).toInt());
        EXPECT_EQ(page->edLibelleSanction->text(), QString::fromUtf8(e.libelle));
    }
}

} // namespace
