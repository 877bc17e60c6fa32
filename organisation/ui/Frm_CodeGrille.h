#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TQuery;

// The grids of the class codes (table GRILLE), docked by the main window and
// driven by its administration toolbar (6029 new, 6030 edit, 6031 delete,
// 6032 save, 6033 cancel). It edits the data module's shared grid query.
class TFrmCodeGrille : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCodeGrille(QWidget *parent = nullptr);
    ~TFrmCodeGrille() override;

    // Opens the two queries, hides the archived rows, fills the list.
    void FormShow();
    // Takes the archived-row filters off the shared queries.
    void FormClose();

    // The archived mark's colour in the list.
    static QColor CouleurArchive();

    QLabel *lblTitre;
    QTreeWidget *DBGridGrille;
    QCheckBox *cbAfficheGrilleArchivee;
    QTabWidget *pgControl;
    QWidget *tsGeneral;
    QWidget *tsEtnic;
    QWidget *tsSpecialise;

    QComboBox *cmbClasse;          // CLASSE_CODE
    QLineEdit *edtGrille;          // GRILLE_CODE
    QLineEdit *edtDescriptif;      // DESCRIPTIF
    QLineEdit *edtLibelleOfficiel; // LIBELLE_OFFICIEL
    QPushButton *ciAfficheInformation; // "Aide"
    QFrame *pnlAide;
    QLabel *lblAide;
    QPushButton *CoolHint2KButton1; // "Fermer"
    QCheckBox *cbSection;          // SECTION
    QLineEdit *edtCodeOptionGrp;   // CODE_OPTION_GRP
    QLineEdit *edtHeureOptionGrp;  // HEURE_OPTION_GRP
    QCheckBox *cbObsolete;         // OBSOLETE
    QComboBox *cmbOptionsSpecifiques; // TYPE_OPTION_SPECIFIQUE
    QCheckBox *cbArticle45;        // FLG_ARTICLE45
    QComboBox *cmbNiveauC3D;       // NIVEAU_C3D
    QCheckBox *cbDfpc6tq;          // FLG_DFPC_6TQ
    QLineEdit *edtCodeDominante;   // CODE_DOMINANTE
    QPlainTextEdit *memLibelleOfficiel; // LIBELLE_OFFICIEL
    QLineEdit *edtCodeEtnic;       // CODE_ETNIC
    QComboBox *cmbPhase;           // PHASE
    QLineEdit *edtSecteur;         // SECTEUR_PROFESS
    QLineEdit *edtGroupe;          // GROUPE_PROFESS
    QLineEdit *edtMetier;          // METIER

    // The control that shows a column of the grid row (null for none).
    QWidget *ControleDuChamp(const QString &fieldName) const;

public Q_SLOTS:
    void cbAfficheGrilleArchiveeClick();
    void ciAfficheInformationClick();
    void CoolHint2KButton1Click();

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Nouveau();
    void Modifier();
    void Supprimer();
    void Enregistrer();
    void Annuler();

    // Edit state: colours, read-only controls, list locked while editing.
    void DsGrilleStateChange();
    // The controls from the query's current row, and back.
    void AfficheLigne();
    void DsGrilleUpdateData();
    void RemplitListe();
    void RemplitClasses();
    void AppliqueFiltres(bool actifs);
    void SelectionneLigneCourante();
    void LigneChoisie(QTreeWidgetItem *item);
    void Focalise(QWidget *control);

    TQuery &Grilles() const;
    TQuery &Classes() const;

    bool m_affichage = false;
    bool m_filtresPoses = false;
};

// The command "Gestion des Codes Grille" of the "Etablissement" tab.
void RegisterCodeGrilleCommand();
