#pragma once

#include "documents/DonneesRapport.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TCheckedComboBox;
class TCodeDocument;
class TCodesDocuments;
class TEcole;
class TRapportListe;
class TRepport;
class TRepports;

// The list's template: school, year and list name on every page, the column
// titles over the columns (so they repeat on each page), one line a row,
// the date and "Page n / total" at the foot. The reference column (the
// row's first cell) is `largeurReference` pixels wide, as the list view's.
QByteArray ModeleListeRapport(bool paysage, int largeurReference);

// The result grid's model over the report's data: one column per shown
// field, in the grid's order; a column titled "N°" shows the record's
// position, one titled "Case" an empty square (drawn by the grid).
class TModeleGrilleRapport : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Colonne
    {
        int code = 0;
        QString nom;
        QString titre;
        int largeur = 0;  // characters
        bool trie = false; // ascending mark
    };

    explicit TModeleGrilleRapport(const TDonneesRapport &donnees, QObject *parent = nullptr);
    void SetColonnes(const QList<Colonne> &colonnes);
    const QList<Colonne> &Colonnes() const { return m_colonnes; }
    // The records changed (filter, order, refill).
    void Rafraichit();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TDonneesRapport &m_donnees;
    QList<Colonne> m_colonnes;
    QList<int> m_champs;
};

// "Gestionnaire de Rapports": lists of the year's pupils built without
// programming. The user ticks fields in the tree of merge-field codes, titles
// the columns, filters on up to two conditions a field, sorts by clicking
// column titles, groups by one field (totals, a group a page), chooses the
// orientation, prints (6026, without the print wizard) and exports to a
// semicolon file or a spreadsheet. In consult mode anyone builds lists and
// loads saved ones; in administration mode saved lists are created, changed
// and deleted with the toolbar (6029-6033).
class TFrmRapport2 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRapport2(bool administration, QWidget *parent = nullptr);
    ~TFrmRapport2() override;

    bool Administration() const { return m_administration; }
    // The year whose pupils are listed; taken again from the main window on 6039.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    // Pupils who left are listed too; the main window's menu setting when it exists.
    void SetAfficherSortis(bool afficher);

    const TDonneesRapport &Donnees() const { return m_donnees; }
    TCodesDocuments *CodesDocuments() const { return m_codes.get(); }
    const TRepports *Repports() const { return m_repports.get(); }
    // Null for a code that is not a field of the tree.
    const TReglageChamp *Reglage(int code) const;
    QTreeWidgetItem *NoeudChamp(int code) const;
    // The shown columns in the grid's order.
    QList<TColonneRapport> ColonnesAffichees() const;
    // The list the print shows: one column a shown field, one row a record
    // (and the group rows); false, with nothing built, below two columns.
    bool ConstruitListe(QTreeWidget &vue) const;
    // The builder over the list, ready to preview; null below two columns
    // (after the warning).
    std::unique_ptr<TRapportListe> CreeRapport();

    QComboBox *cmbRapport;
    QPushButton *BitBtn3;
    QTreeWidget *TreeChamps;
    QGroupBox *grpInfoChamps;
    QLineEdit *edTitreChamps;
    QComboBox *cmbOperator;
    TCheckedComboBox *cmbFiltre;
    QComboBox *cmbOperator2;
    TCheckedComboBox *cmbFiltre2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QGroupBox *grpGroupe;
    QComboBox *cmbGroupe;
    QCheckBox *cbPrintTotalGroupe;
    QCheckBox *cbGroupeParPage;
    QGroupBox *grpOrientation;
    QRadioButton *rbPortrait;
    QRadioButton *rbPaysage;
    QPushButton *btnExportFichier;
    QPushButton *btnExcel;
    QTableView *DBGridEH1;
    QFrame *PanTotal;
    QLabel *lblTotal;
    QTreeWidget *TreeView1;

public Q_SLOTS:
    void Imprime();
    void ExporteFichier();
    void ExporteExcel();
    void Nouveau();
    void Modifier();
    void Supprimer();
    void Enregistrer();
    void Annuler();
    // Loads the saved list at that index of cmbRapport (none for the empty entry).
    void cmbRapportChange(int index);
    void BitBtn3Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void Initialise();
    void ConstruitArbre();
    void DefinitDonnees();
    void RemplitDonnees();
    void ChargeSoldes();
    void RemplitListeRapports(int selection);
    void SetEdition(bool edition);
    void Reinitialise();
    void ChargeRapport(TRepport *repport);

    void TreeChampsChange(QTreeWidgetItem *item);
    void TreeChampsSelection(QTreeWidgetItem *item);
    void CocheChamp(int code, bool coche);
    void AfficheReglage(int code);
    void EnregistreTitre();
    void FiltreCoche(int liste, int ligne);
    void OperateurChange(int liste);
    void AppliqueConditions();
    void EffaceConditions(TReglageChamp &r, bool seconde);
    void AppliqueFiltre(const QString &texte);
    void EnTeteClique(int section);
    void ColonneDeplacee();
    void GroupeChange(int index);
    void ReconstruitGroupes();
    void RafraichitColonnes();
    void RafraichitTotal();
    void RelitLargeurs();
    void MarqueFiltre(int code);
    std::vector<TReglageChamp *> ReglagesOrdonnes();
    QString NomRapport() const;
    int CodeCourant() const;
    bool ChampCoche(int code) const;
    TCodeDocument *Code(int code) const;

    bool m_administration;
    TEcole *m_ecole = nullptr;
    bool m_afficherSortis = false;
    bool m_sortisDonnes = false;
    bool m_initialise = false;
    bool m_soldesCharges = false;
    bool m_majEnCours = false;
    bool m_edition = false; // a saved or new list is being changed
    std::unique_ptr<TCodesDocuments> m_codes;
    std::unique_ptr<TRepports> m_repports;
    TRepport *m_repport = nullptr;        // the list shown, saved or new
    std::unique_ptr<TRepport> m_nouveau;  // a new list not saved yet
    std::map<int, TReglageChamp> m_reglages;
    std::map<int, QTreeWidgetItem *> m_noeuds;
    QList<int> m_ordreColonnes; // ticked codes in the grid's order
    TDonneesRapport m_donnees;
    TModeleGrilleRapport *m_modele;
};

// The two "Gestionnaire de Rapports" commands: consult mode on the
// "Signalétique" tab (every user's), administration mode on "Etablissement".
// Each docks the window with the main window's year.
void RegisterRapport2Commands();
