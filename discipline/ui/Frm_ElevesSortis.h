/*
 * Declares a form whose two trees are only views: the line lists are the data, and a fill or a
 * sort redraws the trees from them.
 */
#pragma once

#include "discipline/ElevesSortis.h"

#include <QWidget>
#include <functional>
#include <memory>

class QDateEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TEcole;
class TEntreeSortie;

// "Elèves sortis": the pupils who left early on a day, or went out at
// lunch time, and the e-mail that tells their families.
class TFrmElevesSortis : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmElevesSortis(QWidget *parent = nullptr);
    ~TFrmElevesSortis() override;

    void Init(TEcole *ecole);
    void ChangeJour(const QDate &jour);
    void RemplitSorties();
    void RemplitMidi();
    void CocheTout(bool coche);
    void TrieSorties(int colonne);
    void TrieMidi(int colonne);
    void PrevenirParEmail();

    // Null until a day is loaded. The form keeps ownership, and the pointer dies when another day
    // is loaded.
    TEntreeSortie *Registre() const { return m_registre.get(); }

    QDateEdit *dtEleveSorti;
    QToolButton *btnExceptionnelles;
    QToolButton *btnTousSortis;
    QToolButton *btnToutSelectionner;
    QToolButton *btnRienSelectionner;
    QToolButton *btnSms;
    QToolButton *btnEmail;
    QTabWidget *pgListes;
    QTreeWidget *lvSorties;
    QTreeWidget *lvMidi;

protected:
    void customEvent(QEvent *event) override;

private:
    void NouveauRegistre(const QDate &jour);
    static void AfficheLignes(QTreeWidget *liste, const QList<TLigneEleveSorti> &lignes, bool midi);

    // Not owned. While it is null, both lists are filled with nothing.
    TEcole *m_ecole = nullptr;
    std::unique_ptr<TEntreeSortie> m_registre;
    // Lines in the order shown. The letters take the hour of leaving from here, not from the tree.
    QList<TLigneEleveSorti> m_sorties;
    QList<TLigneEleveSorti> m_midi;
    TTriSortis m_triSorties;
    TTriSortis m_triMidi;
};

void InstallElevesSortisCommand();
