// The printed follow-up history: its data tree and the page it prints.
#include "discipline/ui/RapportsSuiviImpression.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>

namespace {
struct SchemaImpressionSuivi
{
    SchemaImpressionSuivi()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};
} // namespace

TEST(RapportsSuiviImpression, TreeAndPageOfTheHistory)
{
    const SchemaImpressionSuivi schema;
    GlobalsSnapshot globals;
    TestDataModule env;
    const SchoolFixtureResult school = BuildSchoolFixture({4, 0, 2024});
    TEcole ecole(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt, false);
    TEleve *eleve = ecole.GetEleveById(school.studentIds.constFirst());
    ASSERT_NE(eleve, nullptr);
    const QList<TLigneHistoriqueSuivi> lignes = {
        {"45570", "3", "05/10/2024", "Contact PMS", "Rendez-vous"},
        {"", "40", "", "Email envoyé", "Jamais envoyé"},
    };
    QTreeWidget arbre;
    const std::unique_ptr<TRapport> rapport = ConstruitRapportSuivi(
        &arbre, *eleve, lignes,
        {QStringLiteral("AnneeScolaire=2024 - 2025"), QStringLiteral("NomEcole=Athénée"),
         QStringLiteral("DateJour=16/12/2026"), QStringLiteral("Titre=Suivi scolaire")});
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    QTreeWidgetItem *racine = arbre.topLevelItem(0);
    EXPECT_EQ(racine->text(0), eleve->GetNomPrenom());
    const QStringList champs = ReportItemFields(racine);
    EXPECT_TRUE(champs.contains(QStringLiteral("NomEleve=") + eleve->GetNomPrenom()));
    EXPECT_TRUE(champs.contains(QStringLiteral("Classe=") + eleve->Classe->GetLibelle()));
    EXPECT_TRUE(champs.contains(QStringLiteral("Age=") + QString::number(eleve->GetAge())));
    ASSERT_EQ(racine->childCount(), 2);
    EXPECT_EQ(racine->child(0)->text(0), QStringLiteral("3"));
    EXPECT_EQ(ReportItemFields(racine->child(1)),
              (QStringList{"Date=", "Action=Email envoyé", "Detail=Jamais envoyé"}));
    EXPECT_EQ(rapport->Name(), QStringLiteral("Suivi scolaire"));

    ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
    const QString page = rapport->Report().Pages().front().Texts().join(QLatin1Char('|'));
    for (const QString &attendu : QStringList{
             QStringLiteral("Athénée"), QStringLiteral("Année Scolaire 2024 - 2025"),
             QStringLiteral("Edition du 16/12/2026"),
             QString(QStringLiteral("Classe : ") + eleve->Classe->GetLibelle()), QStringLiteral("05/10/2024"),
             QStringLiteral("Contact PMS"), QStringLiteral("Rendez-vous"), QStringLiteral("Jamais envoyé")})
        EXPECT_TRUE(page.contains(attendu)) << attendu.toStdString() << " in " << page.toStdString();
    const QString ne = eleve->GetInfo().SEXE_TYPE.startsWith(QLatin1Char('F')) ? QStringLiteral("Née")
                                                                               : QStringLiteral("Né");
    EXPECT_TRUE(
        page.contains(ne + QStringLiteral(" le ") +
                      eleve->NAISSANCE_DATE.ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy"))))
        << page.toStdString();
}

// The print request: a warning and no offer without a pupil; with one, both
// reports offered in order with the pupil and the sender.
TEST(RapportsSuiviImpression, OfferNeedsAPupil)
{
    struct Recepteur : QWidget
    {
        QList<QPair<QStringList, int>> offres;
        QObject *expediteur = nullptr;
        void customEvent(QEvent *event) override
        {
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
                offres.append({o->Reports, o->SelectedId});
                expediteur = o->Sender;
                EXPECT_FALSE(o->ChooseClasses || o->ChooseStudents || o->ChoosePeriod || o->ChooseTeachers ||
                             o->ChooseStaff);
            }
        }
    } recepteur;
    QWidget fenetre;
    TEleve eleve(2024);
    eleve.ELEVE_ID = 77;
    const struct
    {
        const char *nom;
        const TEleve *eleve;
        QStringList boites;
        int offres;
    } cas[] = {
        {"no pupil", nullptr, {QStringLiteral("Veuillez sélectionner un élève au préalable.")}, 0},
        {"pupil", &eleve, {}, 1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        recepteur.offres.clear();
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(OffreImpressionSuivi(&fenetre, c.eleve), c.offres == 1);
        QStringList vues;
        for (const MessageRequest &b : boites.Shown())
            vues << b.text;
        EXPECT_EQ(vues, c.boites);
        ASSERT_EQ(int(recepteur.offres.size()), c.offres);
        if (c.offres) {
            EXPECT_EQ(
                recepteur.offres[0].first,
                (QStringList{"Suivi scolaire", QStringLiteral("Protocole des aménagements raisonnables")}));
            EXPECT_EQ(recepteur.offres[0].second, 77);
            EXPECT_EQ(recepteur.expediteur, &fenetre);
        }
    }
}
