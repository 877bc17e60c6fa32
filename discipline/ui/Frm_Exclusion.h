#pragma once

#include "discipline/ProcedureExclusion.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class TEcole;
class TEleve;
class TExclusion;
class TExclusions;

// "Gestion des exclusions définitives": the year's definitive-exclusion
// files, open and closed, and for an open one the legal procedure as a
// checklist that unfolds as the educator ticks. The checklist is a guide on
// screen only: nothing of it is written.
class TFrmExclusion : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmExclusion(QWidget *parent = nullptr);
    ~TFrmExclusion() override;

    void SetEcole(TEcole *ecole);
    void FormShow();
    void pageExclusionChange(int index);
    void tvEnCoursChange();

    TExclusions *Exclusions() const { return m_exclusions.get(); }
    TExclusion *ExclusionCourante() const { return m_exclusion; }
    // The control the next block goes below; null for an empty checklist.
    QWidget *DernierControle() const { return m_dernier; }
    // The checklist's controls, in the order they were added.
    QList<QWidget *> ControlesProcedure() const { return m_controles; }

    QToolButton *btnRetour;
    QToolButton *btnModifier;
    QToolButton *btnSupprimer;
    QWidget *PanToolbar;
    QTabWidget *pageExclusion;
    QWidget *tabEnCours;
    QWidget *tabTerminer;
    QTreeWidget *tvEnCours;
    QTreeWidget *tvTerminer;
    QScrollArea *ScrollBox1;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ListeExclusions(bool terminees);
    void VideProcedure();
    void AjouteBlocs(const QList<TElementExclusion> &blocs);
    void AjouteBloc(const TElementExclusion &bloc);
    QWidget *Place(QWidget *w, int gauche, int haut, int largeur, int hauteur, bool dernier = true);
    int HautSuivant() const;
    void AjusteMemo(QPlainTextEdit *memo);
    void RetireApres(QWidget *controle);
    void Reponse(QWidget *ligne, TSuiteExclusion suite);
    void MontreDernier();
    void AjusteContenu();
    void OuvreDecret();

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TExclusions> m_exclusions;
    TEleve *m_eleve = nullptr;
    TExclusion *m_exclusion = nullptr;
    QWidget *m_contenu = nullptr;
    QWidget *m_dernier = nullptr;
    QList<QWidget *> m_controles;
};

// Opens the decree's page; the desktop's default application unless a test
// put its own.
using TOuvreurDecret = std::function<bool(const QUrl &adresse)>;
void SetOuvreurDecret(TOuvreurDecret ouvreur);

// "Gestion des exclusions définitives" of the "Discipline" tab.
void InstallExclusionCommand();
