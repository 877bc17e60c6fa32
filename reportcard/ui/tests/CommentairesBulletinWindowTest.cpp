// The comments tree of the report-card window (its panel's place over the
// grid by view and mode, the chosen comments of a period) and the class the
// window is left on by the class-walking comment recaps.

#include "reportcard/RecapitulatifsBulletin.h"
#include "reportcard/tests/DeliberationTestBase.h"

#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "platform/TQuery.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"

#include <QTreeWidget>

namespace {

// Tests the comments tree and its panel in the report-card window, and which class the window
// holds after a recap over several classes. The helpers write comment categories, comments and a
// pupil's choices straight into the tables, finding the card and the class subject from a pupil
// role and a grid position. The tests then fill the tree either by calling ArbreCommentaires with
// a period or by loading a card with InitBulletin, and compare node texts in display order.
// GlobalParams.COMMENTBUL decides whether tree and panel are used, so each test that needs them
// sets it before touching the window.
class CommentairesBulletinWindowTest : public DeliberationTestBase
{
protected:
    // Binds the values by position to :p0, :p1 and so on, so the SQL must number its parameters in
    // the order of the list. An int is bound as an integer and any other type as text.
    static void Execute(const QString &sql, const QList<QVariant> &valeurs)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        for (int i = 0; i < valeurs.size(); ++i) {
            const QString nom = QStringLiteral("p%1").arg(i);
            if (valeurs.at(i).typeId() == QMetaType::Int)
                q.ParamByName(nom).SetAsInteger(valeurs.at(i).toInt());
            else
                q.ParamByName(nom).SetAsString(valeurs.at(i).toString());
        }
        q.ExecSQL();
    }
    int Carte(const char *role) const
    {
        // Filters on the pupil alone, without a school year, so it counts on the pupil having a
        // single card.
        return FirstValue(QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1")
                              .arg(fixture.Id(QString::fromLatin1(role))))
            .toInt();
    }
    // The class subject at that position in the pupil's grid.
    int Cours(const char *role, int position) const
    {
        // Goes from the pupil's card to its class card, then to the class subjects with the same
        // study, grid and school year. All three keys are needed: the same position exists in
        // other grids and would otherwise match too.
        return FirstValue(
                   QStringLiteral("SELECT mc.MATIERESCLASSEID FROM MATIERES_CLASSES mc JOIN BULLETIN_CLASSE "
                                  "bc ON bc.CODEETUDE = mc.CODEETUDE AND bc.CODEGRILLE = mc.CODEGRILLE AND "
                                  "bc.ANNEESCOLAIRE = mc.ANNEESCOLAIRE JOIN BULLETIN_ELEVE b ON "
                                  "b.BULLETINCLASSEID = bc.BULLETINCLASSEID WHERE b.ELEVEID = %1 AND mc.POS "
                                  "= %2")
                       .arg(fixture.Id(QString::fromLatin1(role)))
                       .arg(position))
            .toInt();
    }
    void Commentaire(int id, const QString &libelle, int parent)
    {
        // A parent of 0 marks a category; a comment gives its category's id. The number is the id
        // written as text.
        Execute(QStringLiteral(
                    "INSERT INTO COMMENTAIRES (COMMENTAIRE_ID, NUMERO, LIBELLE, CONSEIL, TYPE_COMMENTAIRE, "
                    "PARENT_ID) VALUES (:p0, :p1, :p2, :p3, 1, :p4)"),
                {id, QString::number(id), libelle, QString(), parent});
    }
    void Choisit(const char *role, int periode, int position, int commentaire)
    {
        Execute(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMMENT (BULLETINID, PERIODE_NUM, MATIEREID, "
                           "COMMENTAIREID) VALUES (:p0, :p1, :p2, :p3)"),
            {Carte(role), periode, Cours(role, position), commentaire});
    }
    // Two comments of one category chosen by 3G.admis: in the second period
    // "Travaille" by the first and third subjects, "Bavarde" by the second;
    // in the first period "Bavarde" by the fourth; in the third (the one
    // open on the fixture's date) "Travaille" by the fourth.
    void ChoisitCommentaires()
    {
        // The category is only the parent of the two comments. The trees below are expected to
        // start at the comments themselves, without a node for it.
        Commentaire(9101, QStringLiteral("Attitude"), 0);
        Commentaire(9102, QStringLiteral("Travaille"), 9101);
        Commentaire(9103, QStringLiteral("Bavarde"), 9101);
        Choisit("3G.admis", 2, 1, 9102);
        Choisit("3G.admis", 2, 2, 9103);
        Choisit("3G.admis", 2, 3, 9102);
        Choisit("3G.admis", 1, 4, 9103);
        Choisit("3G.admis", 3, 4, 9102);
        // Comes after the inserts, since the tests read the choices through the model's objects
        // and not by SQL.
        Charge();
    }
    static QStringList Enfants(const QTreeWidgetItem *noeud)
    {
        // Direct children only, in display order, so a comparison with a list checks the order of
        // the subjects as well.
        QStringList t;
        for (int i = 0; i < noeud->childCount(); ++i)
            t << noeud->child(i)->text(0);
        return t;
    }
    static QStringList Racines(const QTreeWidget *arbre)
    {
        QStringList t;
        for (int i = 0; i < arbre->topLevelItemCount(); ++i)
            t << arbre->topLevelItem(i)->text(0);
        return t;
    }
};

TEST_F(CommentairesBulletinWindowTest, TheTreeListsThePeriodsCommentsOverTheirSubjects)
{
    ChoisitCommentaires();
    GlobalParams.COMMENTBUL = true;
    TEleve *eleve = Eleve("3G.admis");
    TBulletinElevePeriodes *periodes = eleve->GetBulletin()->GetPeriodes();
    TBulletinElevePeriode *deuxieme = periodes->GetByNum(2);
    ASSERT_NE(deuxieme, nullptr);

    TFrmBulletinEleve f;
    // The window gets its school by hand because InitBulletin is not called here: the filling is
    // tested alone, with the period passed in.
    f.Ecole = ecole.get();
    f.ArbreCommentaires(deuxieme);
    EXPECT_EQ(f.DCTreeGrid1->headerItem()->text(0), QStringLiteral("Commentaires ") + deuxieme->GetLibelle());
    // The number in brackets counts the subjects that chose the comment in this period: positions
    // 1 and 3 give "Travaille (2)", position 2 gives "Bavarde (1)". The choices of periods 1 and 3
    // must not be counted.
    ASSERT_EQ(Racines(f.DCTreeGrid1), (QStringList{"Travaille (2)", "Bavarde (1)"}));
    const QTreeWidgetItem *travaille = f.DCTreeGrid1->topLevelItem(0);
    // Positions start at 1 and subjectLabels at 0, so positions 1 and 3 are labels 0 and 2.
    EXPECT_EQ(Enfants(travaille), (QStringList{fixture.subjectLabels.at(0), fixture.subjectLabels.at(2)}));
    EXPECT_EQ(Enfants(f.DCTreeGrid1->topLevelItem(1)), QStringList{fixture.subjectLabels.at(1)});
    // Each subject node carries its line of the period.
    TBulletinEleveMatieres *lignes = deuxieme->GetMatieres();
    // The child's index is not the line's index: the second child under "Travaille" is the subject
    // at position 3, hence GetItem(2). The node holds the model's own pointer, stored as void *,
    // and not a copy of the line.
    EXPECT_EQ(travaille->child(1)->data(0, Qt::UserRole).value<void *>(),
              static_cast<void *>(lignes->GetItem(2)));

    // Another period replaces the nodes; none empties the tree.
    TBulletinElevePeriode *premiere = periodes->GetByNum(1);
    f.ArbreCommentaires(premiere);
    EXPECT_EQ(f.DCTreeGrid1->headerItem()->text(0), QStringLiteral("Commentaires ") + premiere->GetLibelle());
    EXPECT_EQ(Racines(f.DCTreeGrid1), QStringList{"Bavarde (1)"});
    EXPECT_EQ(Enfants(f.DCTreeGrid1->topLevelItem(0)), QStringList{fixture.subjectLabels.at(3)});
    f.ArbreCommentaires(nullptr);
    EXPECT_EQ(f.DCTreeGrid1->topLevelItemCount(), 0);

    // A school without comment-based cards has no tree to fill.
    GlobalParams.COMMENTBUL = false;
    // The tree is already empty from the call with nullptr, so this shows that a period which gave
    // two roots before now adds none.
    f.ArbreCommentaires(deuxieme);
    EXPECT_EQ(f.DCTreeGrid1->topLevelItemCount(), 0);
}

TEST_F(CommentairesBulletinWindowTest, ThePanelSitsRightOfTheGridsColumnsByViewAndMode)
{
    GlobalParams.COMMENTBUL = true;
    struct Cas
    {
        bool deliberation;
        // Used both as the tab asked of InitBulletin and as the index set on TabVue.
        int onglet;
        int decalage; // added to the columns' sum for the left edge
        // True where the panel's top is measured from the grid's own y, false where it is a fixed
        // 25.
        bool sousGrille;
    };
    const Cas cas[] = {
        {false, TFrmBulletinEleve::OngletPeriodique, 4, false},
        {false, TFrmBulletinEleve::OngletAnnuel, 29, false},
        {true, TFrmBulletinEleve::OngletPeriodique, 4, true},
        {true, TFrmBulletinEleve::OngletAnnuel, 4, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(
            (QStringLiteral("deliberation %1 tab %2").arg(c.deliberation).arg(c.onglet)).toStdString());
        QWidget hote;
        hote.resize(1500, 900);
        // Owned by the host widget, which deletes it at the end of each pass; every case therefore
        // starts with a new window. The fixed size of 1500 by 900 is what the expected width below
        // is computed from.
        auto *f = new TFrmBulletinEleve(&hote);
        f->resize(1500, 900);
        hote.show();
        f->InitBulletin(ecole.get(), c.deliberation, 1, nullptr, c.onglet, Eleve("3G.admis"), false);
        f->TabVue->setCurrentIndex(c.onglet);
        ASSERT_NE(f->BulletinAffiche, nullptr);
        ASSERT_EQ(f->TabVue->currentIndex(), c.onglet);
        ASSERT_FALSE(f->PanCommentaire->isHidden());

        const TStringGrid *g = f->grdBulletin;
        // Each visible column counts for its width plus one pixel, and hidden ones for nothing;
        // rows are summed the same way. Visible columns of 100 and 60 make 162, and ten rows of 20
        // make 210.
        int colonnes = 0, masquees = 0;
        for (int i = 0; i < g->columnCount(); ++i) {
            if (g->isColumnHidden(i))
                ++masquees;
            else
                colonnes += g->columnWidth(i) + 1;
        }
        int lignes = 0;
        for (int r = 0; r < g->rowCount(); ++r)
            if (!g->isRowHidden(r))
                lignes += g->rowHeight(r) + 1;
        ASSERT_GT(colonnes, 0);
        ASSERT_GT(lignes, 0);
        // The deliberation's yearly view hides the postponement column.
        EXPECT_EQ(masquees > 0, c.deliberation && c.onglet == TFrmBulletinEleve::OngletAnnuel);

        const int haut = c.sousGrille ? g->y() + 25 : 25;
        const QRect r = f->PanCommentaire->geometry();
        // With columns summing to 162, an offset of 4 puts the left edge at 166 and the width at
        // 1308. With 210 for the rows and a top of 25, the height is 240.
        EXPECT_EQ(r.left(), colonnes + c.decalage);
        EXPECT_EQ(r.top(), haut);
        // The width ignores the offset, so left plus width is 1470 plus the offset: 1474 for an
        // offset of 4 and 1499 for 29, both within the window's 1500.
        EXPECT_EQ(r.width(), 1500 - colonnes - 30);
        EXPECT_EQ(r.height(), lignes + haut + 5);
    }

    // Without the setting the panel stays hidden.
    GlobalParams.COMMENTBUL = false;
    TFrmBulletinEleve f;
    f.InitBulletin(ecole.get(), false, 1, nullptr, TFrmBulletinEleve::OngletAnnuel, Eleve("3G.admis"), false);
    ASSERT_NE(f.BulletinAffiche, nullptr);
    // This window is never shown, so isVisible would be false in any case; isHidden tells whether
    // the panel itself was hidden.
    EXPECT_TRUE(f.PanCommentaire->isHidden());
}

TEST_F(CommentairesBulletinWindowTest, TheLoadedCardFillsTheTreeForTheCurrentColumnsPeriod)
{
    ChoisitCommentaires();
    GlobalParams.COMMENTBUL = true;
    TFrmBulletinEleve f;
    f.InitBulletin(ecole.get(), false, 1, nullptr, TFrmBulletinEleve::OngletAnnuel, Eleve("3G.admis"), false);
    ASSERT_NE(f.BulletinAffiche, nullptr);
    TBulletinElevePeriode *ouverte = f.BulletinAffiche->GetPeriodes()->GetByNum(3);
    ASSERT_NE(ouverte, nullptr);
    // The load selected a cell of the open period: the tree shows it.
    EXPECT_EQ(f.GetPeriodeColonne(f.grdBulletin->currentColumn()), ouverte);
    EXPECT_EQ(f.DCTreeGrid1->headerItem()->text(0), QStringLiteral("Commentaires ") + ouverte->GetLibelle());
    EXPECT_EQ(Racines(f.DCTreeGrid1), QStringList{"Travaille (1)"});
    // A cell of a column without period (read-only): the tree is emptied.
    int fermee = -1;
    // There is no break, so the last visible column without a period is kept; -1 remains if there
    // is none, and the assertion stops the test.
    for (int c = 0; c < f.grdBulletin->columnCount(); ++c)
        if (!f.grdBulletin->isColumnHidden(c) && !f.GetPeriodeColonne(c))
            fermee = c;
    ASSERT_GE(fermee, 0);
    // ArbreCommentaires is not called here: moving the current cell must be enough to empty the
    // tree.
    f.grdBulletin->setCurrentCell(1, fermee);
    EXPECT_EQ(f.DCTreeGrid1->topLevelItemCount(), 0);
}

TEST_F(CommentairesBulletinWindowTest, ClassRecapsLeaveTheWindowOnTheLastClass)
{
    ChoisitCommentaires();
    TClasse *c3 = Classe(QStringLiteral("3G"));
    TClasse *c4 = Classe(QStringLiteral("4G"));
    TClasse *c5 = Classe(QStringLiteral("5G"));

    // Each class is told before its pupils are walked, in the order chosen.
    QList<TClasse *> parcourues;
    const auto note = [&](TClasse *c) { parcourues << c; };
    // The unknown key is passed over without a call to note, and 4G comes before 3G because the
    // list says so.
    CommentairesComplementaires(contexte, {c4->CleClasse, QStringLiteral("inconnue"), c3->CleClasse}, note);
    EXPECT_EQ(parcourues, (QList<TClasse *>{c4, c3}));
    parcourues.clear();
    RecapitulatifAnnuel(contexte, {c3->CleClasse, c5->CleClasse}, note);
    EXPECT_EQ(parcourues, (QList<TClasse *>{c3, c5}));

    TFrmBulletinEleve f;
    f.Ecole = ecole.get();
    f.SessionCourante = 1;
    int montre = 0;
    // Stands in for showing the preview: it counts the calls and answers as if the preview had
    // been closed.
    TForm2::CrochetAffichage() = [&](TForm2 &) {
        ++montre;
        return int(QDialog::Rejected);
    };
    // 5G is not among the classes printed next, so finding 4G afterwards proves that the recap
    // moved the window.
    f.ClasseCourante = c5;
    f.ImprimeCommentairesComplementaires({c3->CleClasse, c4->CleClasse});
    EXPECT_EQ(montre, 1);
    EXPECT_EQ(f.ClasseCourante, c4);
    // The keys are given in descending order, so ending on 3G shows that the last class of the
    // list counts, not the highest.
    f.ImprimeRecapitulatifAnnuel({c4->CleClasse, c3->CleClasse});
    EXPECT_EQ(montre, 2);
    EXPECT_EQ(f.ClasseCourante, c3);
    {
        // No class: the warning, and the window keeps its class.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        f.ImprimeRecapitulatifAnnuel({QStringLiteral("inconnue")});
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text,
                  QStringLiteral("Veuillez sélectionner une ou plusieurs classes"));
    }
    EXPECT_EQ(f.ClasseCourante, c3);
    EXPECT_EQ(montre, 2);
    // The hook outlives the test and captures montre by reference, so it must be cleared before
    // montre goes out of scope.
    TForm2::CrochetAffichage() = nullptr;
}

} // namespace
