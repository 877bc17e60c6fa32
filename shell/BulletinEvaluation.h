#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class TBaseObject;
class TMatiereEvaluation;

// Levels of a unit's cell: 0 not evaluated; the four others each drawn in
// their colour (the evaluation buttons use the same ones).
enum TEtatUnite : int {
    kUniteNonEvaluee = 0,
    kUniteAcquise = 1,
    kUniteEnCours = 2,
    kUniteNonAcquise = 3,
    kUniteDepassee = 4,
};

// One unit cell of a subject row: its code and label, the grid unit and the
// pupil's result it stands for (neither owned), and its level.
class TUniteEvaluation
{
public:
    TUniteEvaluation(TMatiereEvaluation *matiere, const QString &code, const QString &libelle);

    TMatiereEvaluation *Matiere() const { return m_matiere; }
    const QString &Code() const { return m_code; }
    const QString &Libelle() const { return m_libelle; }

    TBaseObject *Unite = nullptr;
    TBaseObject *Module = nullptr;

    int Etat() const { return m_etat; }
    // Outside 0 to 4 counts as 0.
    void SetEtat(int etat);

private:
    TMatiereEvaluation *m_matiere;
    QString m_code;
    QString m_libelle;
    int m_etat = kUniteNonEvaluee;
};

// One subject row: its caption, the object it stands for (not owned) and its
// unit cells, owned, in the order added.
class TMatiereEvaluation
{
public:
    explicit TMatiereEvaluation(const QString &caption) : m_caption(caption) {}

    const QString &Caption() const { return m_caption; }
    TBaseObject *Objet = nullptr;

    TUniteEvaluation *AjouteUnite(const QString &code, const QString &libelle);
    int Count() const { return int(m_unites.size()); }
    // Null outside the row.
    TUniteEvaluation *Unite(int index) const;
    int IndexOf(const TUniteEvaluation *unite) const;

private:
    QString m_caption;
    std::vector<std::unique_ptr<TUniteEvaluation>> m_unites;
};

// The unit grid of the common-core report card: one row per subject, its
// caption in the left column, its units sharing the unit area's width. A
// click or the arrow keys select a unit.
class TBulletinEvaluation : public QWidget
{
    Q_OBJECT

public:
    explicit TBulletinEvaluation(QWidget *parent = nullptr);
    ~TBulletinEvaluation() override;

    void Clear();
    TMatiereEvaluation *AjouteMatiere(const QString &caption);
    int RowCount() const { return int(m_lignes.size()); }
    // Null outside the grid.
    TMatiereEvaluation *Ligne(int index) const;
    TUniteEvaluation *Unite(int ligne, int index) const;

    int LargeurMatiere() const { return m_largeurMatiere; }
    void SetLargeurMatiere(int largeur);
    int LargeurUnites() const { return m_largeurUnites; }
    void SetLargeurUnites(int largeur);
    int HauteurLigne() const { return m_hauteurLigne; }
    // At least 1 pixel.
    void SetHauteurLigne(int hauteur);
    QColor CouleurGrille() const { return m_couleurGrille; }
    void SetCouleurGrille(const QColor &couleur);
    // The code and label of the unit under the mouse as tooltip.
    bool BulleAutomatique() const { return m_bulle; }
    void SetBulleAutomatique(bool active) { m_bulle = active; }

    // The selected cell; nulls when none.
    TMatiereEvaluation *LigneSelectionnee() const { return Ligne(m_ligne); }
    TUniteEvaluation *UniteSelectionnee() const { return Unite(m_ligne, m_unite); }
    // Selects a cell (-1, -1 for none); SelectionChange follows a change.
    void Selectionne(int ligne, int unite);

    // The cell under a point of the widget; false outside every unit.
    bool CelluleA(const QPoint &point, int &ligne, int &unite) const;
    QRect RectUnite(int ligne, int unite) const;

    // The fill of a level; invalid for 0 (the background shows).
    static QColor CouleurEtat(int etat);

    QSize sizeHint() const override;

Q_SIGNALS:
    void ElementClick(TMatiereEvaluation *ligne, TUniteEvaluation *unite);
    void SelectionChange(TMatiereEvaluation *ligne, TUniteEvaluation *unite);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void Redimensionne();

    std::vector<std::unique_ptr<TMatiereEvaluation>> m_lignes;
    int m_largeurMatiere = 150;
    int m_largeurUnites = 680;
    int m_hauteurLigne = 44;
    QColor m_couleurGrille = QColor(140, 140, 140);
    bool m_bulle = true;
    int m_ligne = -1;
    int m_unite = -1;
};
