#include "meals/PresenceRepas.h"
#include "meals/tests/RepasAnneeFixture.h"

namespace {

class PresenceRepas : public RepasAnneeDb
{
protected:
    // The wall's list: hot meal, sandwich, sauce, in that order.
    static QList<TTypeRepas *> Liste(TEcole &ecole, const std::vector<int> &ids)
    {
        QList<TTypeRepas *> types;
        for (int id : ids)
            types << ecole.GetTypesRepas()->FindById(id);
        return types;
    }
    static int LogRows()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER"));
        q.Open();
        return q.Fields(0).AsInteger();
    }
    static TClicPresenceRepas Clic(TEcole &ecole, TEleve &eleve, const QList<TTypeRepas *> &types,
                                   bool gauche = true)
    {
        return ClicPresenceRepas(ecole, eleve, types, Clock::Today(), gauche, true, QStringLiteral("SECR"));
    }
};

// Each left click moves today's meal to the next type of the list, in its
// colour; past the last one the meal is deleted, without a log row, and the
// status hidden. A right click writes nothing.
TEST_F(PresenceRepas, ClicksCycleThroughTheListAndBackToNone)
{
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, 'P');
    ASSERT_TRUE(eleve);
    const QList<TTypeRepas *> types = Liste(*ecole, {repas.id, sandwich.id, sauce.id});
    const TDateTime today = DateOnly(Clock::Today());
    const int logAvant = LogRows();

    struct Step
    {
        TClicPresenceRepas issue;
        int typeId; // 0: no meal
        QColor couleur;
    };
    const Step steps[] = {
        {TClicPresenceRepas::Ajoute, repas.id, QColor(100, 100, 255)},
        {TClicPresenceRepas::Change, sandwich.id, QColor(0, 196, 24)},
        {TClicPresenceRepas::Change, sauce.id, QColor(255, 128, 64)},
        {TClicPresenceRepas::Supprime, 0, QColor()},
        {TClicPresenceRepas::Ajoute, repas.id, QColor(100, 100, 255)},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(Clic(*ecole, *eleve, types), steps[i].issue) << i;
        const QList<StoredMeal> rows = Stored(false, eleve->ELEVE_ID, today);
        ASSERT_EQ(rows.size(), steps[i].typeId ? 1 : 0) << i;
        const TStatutPresenceRepas statut = StatutPresenceRepas(*ecole, types, eleve->ELEVE_ID, today);
        EXPECT_EQ(statut.Visible, steps[i].typeId != 0) << i;
        if (!steps[i].typeId)
            continue;
        EXPECT_EQ(rows[0].typeId, steps[i].typeId) << i;
        EXPECT_EQ(rows[0].annee, kYear) << i;
        EXPECT_EQ(statut.Couleur, steps[i].couleur) << i;
        EXPECT_EQ(statut.Texte, ecole->GetTypesRepas()->GetLibelle(steps[i].typeId)) << i;
    }
    EXPECT_EQ(LogRows(), logAvant);

    EXPECT_EQ(Clic(*ecole, *eleve, types, false), TClicPresenceRepas::Inchange);
    const QList<StoredMeal> rows = Stored(false, eleve->ELEVE_ID, today);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
}

// The price written: the type's, nothing for a boarder; by the class's first
// letter with prices by tariff and REGL_TARIF 1; left as it is otherwise.
TEST_F(PresenceRepas, PriceByTariffAndBoarders)
{
    struct Case
    {
        const char *name;
        bool flgTarif;
        int reglTarif;
        char classe; // 'B': the boarder
        int tarif;   // 0 MONTANT, 1-3 TARIF_n, -1 nothing (0)
    };
    const Case cases[] = {
        {"base price", false, 1, 'P', 0},
        {"boarder, base price", false, 1, 'B', -1},
        {"nursery class", true, 1, 'M', 1},
        {"primary class", true, 1, 'P', 2},
        {"secondary class", true, 1, '1', 3},
        {"boarder by tariff", true, 1, 'B', -1},
        {"other tariff rule", true, 2, 'P', -1},
    };
    for (const Case &c : cases) {
        GlobalParams.FLG_TARIF = c.flgTarif;
        GlobalParams.REGL_TARIF = c.reglTarif;
        auto ecole = LoadYear();
        TEleve *eleve = c.classe == 'B' ? ecole->GetEleveById(school.boarderId) : PupilOfClass(*ecole, c.classe);
        ASSERT_TRUE(eleve) << c.name;
        ASSERT_EQ(eleve->GetEtude().CODE_INTEXT == QLatin1String("I"), c.classe == 'B') << c.name;
        const TDateTime today = DateOnly(Clock::Today());
        // Each case on a pupil without meal today.
        for (const StoredMeal &m : Stored(false, eleve->ELEVE_ID, today))
            DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = %1").arg(m.id));
        const int id = eleve->ELEVE_ID;
        ecole = LoadYear();
        eleve = ecole->GetEleveById(id);
        ASSERT_EQ(Clic(*ecole, *eleve, Liste(*ecole, {repas.id})), TClicPresenceRepas::Ajoute) << c.name;
        const QList<StoredMeal> rows = Stored(false, eleve->ELEVE_ID, today);
        ASSERT_EQ(rows.size(), 1) << c.name;
        const Currency attendu = c.tarif < 0 ? Currency() : c.tarif == 0 ? repas.montant : repas.tarif[c.tarif];
        EXPECT_EQ(rows[0].cout, attendu) << c.name;
    }
}

// With two rows today, the status tells the last and the click changes the
// first; a read-only year refuses the click with the rights message.
TEST_F(PresenceRepas, TwoRowsTodayAndAReadOnlyYear)
{
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, 'M');
    ASSERT_TRUE(eleve);
    const TDateTime today = DateOnly(Clock::Today());
    {
        TRepasEleves meals(kYear, false);
        for (int type : {repas.id, sandwich.id}) {
            auto *m = new TRepasEleve;
            m->ELEVE_ID = eleve->ELEVE_ID;
            m->REPAS_TYPE_ID = type;
            m->DATE_REPAS = today;
            meals.Add(m);
        }
        meals.Save();
    }
    const int id = eleve->ELEVE_ID;
    ecole = LoadYear();
    eleve = ecole->GetEleveById(id);
    const QList<TTypeRepas *> types = Liste(*ecole, {repas.id, sandwich.id, sauce.id});
    EXPECT_EQ(StatutPresenceRepas(*ecole, types, eleve->ELEVE_ID, today).Texte,
              ecole->GetTypesRepas()->GetLibelle(sandwich.id));
    EXPECT_EQ(Clic(*ecole, *eleve, types), TClicPresenceRepas::Change);
    QList<StoredMeal> rows = Stored(false, eleve->ELEVE_ID, today);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].typeId, sandwich.id);
    EXPECT_EQ(rows[1].typeId, sandwich.id);

    ecole->LectureSeule = true;
    boxes.Script(MessageAnswer::Ok);
    EXPECT_EQ(Clic(*ecole, *eleve, types), TClicPresenceRepas::Refuse);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("Vous n'avez pas le droit de modifier")));
    rows = Stored(false, eleve->ELEVE_ID, today);
    EXPECT_EQ(rows[0].typeId, sandwich.id);
    // A teacher's wall does not ask.
    EXPECT_EQ(ClicPresenceRepas(*ecole, *eleve, types, today, false, false, QString()),
              TClicPresenceRepas::Inchange);
}

} // namespace
