#pragma once

#include "library/EtiquettesLivres.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TBibliotheque;
class TLivre;
class TRapport2;
class TWizardPage;
class TWizardPages;

// "Assistant d'impression": the labels stuck on the copies, on an A4 sheet
// (report preview), on a label printer through its engine, or as ZPL on the
// Zebra.
class TWizImpression : public QDialog
{
    Q_OBJECT

public:
    explicit TWizImpression(QWidget *parent = nullptr);
    ~TWizImpression() override;

    // The library's books listed; with a book, its copies chosen and ticked.
    void Init(TLivre *livre, TBibliotheque *bibliotheque);

    // The labels the current choice prints.
    QList<TEtiquetteLivre> EtiquettesChoisies() const;
    // "Imprimer": true when the wizard may close (a label printer or Zebra
    // run went through).
    bool Imprime();
    // The A4 sheet's report over the labels; null without a label.
    std::unique_ptr<TRapport2> PrepareRapportA4(const QList<TEtiquetteLivre> &etiquettes) const;

    void TousSelectionnerLivres();
    void RienSelectionnerLivres();
    void TousSelectionnerExemplaires();
    void RienSelectionnerExemplaires();

    bool EstImprime() const { return m_imprime; }

    // What the tests replace: the printers, the engine, the raw queue, the
    // program's folder and the preview.
    std::function<QStringList()> ListeImprimantes;
    std::function<QString()> ImprimanteParDefaut;
    std::function<std::unique_ptr<ILabelEngine>()> CreeMoteur;
    std::function<std::unique_ptr<IRawPrinter>()> CreeImprimanteBrute;
    QString DossierProgramme;
    std::function<void(TRapport2 &)> Apercu;

    TWizardPages *Wizard1;
    TWizardPage *wpEtiquettes;
    QLabel *lblLivre;
    QComboBox *cmbImprimante;
    QRadioButton *rbLivres;
    QRadioButton *rbExemplaires;
    QTreeWidget *lstLivres;
    QTreeWidget *lstExemplaires;
    QPushButton *btnTousLivres;
    QPushButton *btnAucunLivre;
    QPushButton *btnTousExemplaires;
    QPushButton *btnAucunExemplaire;
    QCheckBox *chkA4;

private:
    void ConstruitPage();
    void AfficheListe();
    void TrieLivres(int colonne);

    TLivre *m_livre = nullptr;
    TBibliotheque *m_bibliotheque = nullptr;
    std::unique_ptr<ILabelEngine> m_moteur;
    bool m_imprime = false;
    QWidget *m_pageLivres = nullptr;
    QWidget *m_pageExemplaires = nullptr;
};

// The template of the A4 label sheet, in the engine's JSON.
QByteArray ModeleEtiquetteCasier();

// The printer the labels went to last: the program's choice for the next
// wizard.
QString &ImprimanteEtiquettesCourante();

// Opens the wizard modally on the library, on `livre`'s copies when given.
void OuvreImpressionEtiquettes(QWidget *parent, TLivre *livre, TBibliotheque *bibliotheque);
