#pragma once

#include "gradeentry/NotesManquantes.h"
#include "shell/Frm_State.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QToolButton;
class QTreeWidget;
class TEcole;
class TRapportListe;

// "Statistiques des Bulletins": the administration's list of the teachers,
// subjects and classes whose lines of the period open for teachers still
// lack a grade, over the main window's class and pupil tree. Docked by
// "Contrôle des Bulletins Scolaires"; sorted by a click on a column, printed
// on the main window's print request (6026).
class TFrmBulletinStatisque : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBulletinStatisque(QWidget *parent = nullptr);
    ~TFrmBulletinStatisque() override;

    // Handed in by the main window (not owned).
    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    void SetArbre(QTreeWidget *arbre) { m_arbre = arbre; }

    const QList<NotesManquantes::TLigneCotesManquantes> &Lignes() const { return m_lignes; }
    // The report of the list as it stands ("Liste des cotes manquantes").
    std::unique_ptr<TRapportListe> PrepareRapport();
    // The search's progress window, while one runs.
    TFrmState *FenetreEtat() const { return m_etat; }

    QLabel *lblTitre;
    QToolButton *BitBtn1;
    QTreeWidget *ListView1;
    QTreeWidget *TreeView1; // the report's (empty) data tree

public Q_SLOTS:
    void BitBtn1Click();
    void ListView1ColumnClick(int colonne);

protected:
    void customEvent(QEvent *event) override;

private:
    void Progression(int position, int maximum);
    void AfficheLignes();

    TEcole *m_ecole = nullptr;
    QPointer<QTreeWidget> m_arbre;
    QList<NotesManquantes::TLigneCotesManquantes> m_lignes;
    QPointer<TFrmState> m_etat;
};

// "Contrôle des Bulletins Scolaires" (the "Bulletins" tab) docking
// TFrmBulletinStatisque, and the teachers' "Recherche des cotes manquantes"
// running the docked teacher workspace's search.
void RegisterCotesManquantesCommands();
