#pragma once

#include <QDialog>
#include <QFrame>
#include <QScrollArea>

#include <array>
#include <memory>

class QLabel;
class QToolButton;
class TEcole;
class TEleve;
class TPanneauIdentiteSuivi;

// A column's scroll box whose wheel moves the window's main scroll box by a
// fixed step, and that takes the focus when the mouse enters it.
class TScrollBoxMouseAnnee : public QScrollArea
{
public:
    static constexpr int PasMolette = 90;

    TScrollBoxMouseAnnee(QScrollArea *principal, QWidget *parent);

protected:
    void enterEvent(QEnterEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QScrollArea *m_principal;
};

// Five columns tagged 1 to 5, each with a silver line on its right edge.
class TPanneauBandeau : public QWidget
{
public:
    TPanneauBandeau(QWidget *parent, int hauteur);

    // The column of that tag, null when absent.
    QWidget *Colonne(int tag) const;
    // Each column wider than one pixel gets an equal part of the width.
    void ResizeColumns();

protected:
    std::array<QWidget *, 5> m_colonnes{};
};

// The column titles.
class TPanneauBandeauPeriode : public TPanneauBandeau
{
public:
    explicit TPanneauBandeauPeriode(QWidget *parent);
};

// Columns with a coloured strip over a scroll box of lines.
class TPanneauBandeauInfo : public TPanneauBandeau
{
public:
    TPanneauBandeauInfo(QWidget *parent, int hauteur, const QColor &bande, QScrollArea *principal);

    // Nothing when the column does not exist.
    void AddBullet(int tag, const QString &texte);
    void AddText(int tag, const QString &texte, const QColor &couleur);
    // The texts of a column in order, for reading back.
    QStringList Textes(int tag) const;
    // The colour of the n-th text line of a column.
    QColor CouleurTexte(int tag, int index) const;
};

// One school year of the pupil: header, column titles, actions and
// decisions, and the absences when asked at creation.
class TPanneauAnnee : public QFrame
{
public:
    TPanneauAnnee(QWidget *parent, int largeur, const QString &titre, bool absences, QScrollArea *principal);

    QLabel *Titre;
    TPanneauBandeauPeriode *Periodes;
    TPanneauBandeauInfo *Infos;
    TPanneauBandeauInfo *Absences = nullptr; // none without the absence button

    void ResizeColumns();
};

// "Suivi scolaire" over three years: the current year and the two before
// it, each with its actions, absences and year-end decisions.
class TFrmSuiviScolaireQVA1AllAnnee : public QDialog
{
public:
    explicit TFrmSuiviScolaireQVA1AllAnnee(QWidget *parent = nullptr);
    ~TFrmSuiviScolaireQVA1AllAnnee() override;

    // Keeps the year and builds the two before it.
    void SetEcole(TEcole *ecole);
    void Rebuild();

    TEleve *Eleve() const { return m_eleve; }
    // Current, previous, before previous; null when not shown.
    const std::array<TPanneauAnnee *, 3> &Annees() const { return m_annees; }
    TEcole *EcolePrecedente() const { return m_precedente.get(); }
    TEcole *EcoleAvantPrecedente() const { return m_avantPrecedente.get(); }
    int NombreReconstructions() const { return m_reconstructions; }

    QToolButton *btnAbsence;
    TPanneauIdentiteSuivi *PanRight;
    QWidget *Panel4;
    QScrollArea *scrollmain;

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The year's panel under `haut`; the current year fills period 1 only.
    TPanneauAnnee *AjouteAnnee(TEcole *ecole, TEleve *eleve, int haut, bool anneeCourante);

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TEcole> m_precedente;
    std::unique_ptr<TEcole> m_avantPrecedente;
    TEleve *m_eleve = nullptr;
    std::array<TPanneauAnnee *, 3> m_annees{};
    QWidget *m_contenu = nullptr;
    int m_reconstructions = 0;
};

class TFrmMain;

// The three-year follow-up docked from the main window and, with the first
// report-card generation, into the teachers' workspace.
void RegisterSuiviScolaireAllAnneeCommands();
