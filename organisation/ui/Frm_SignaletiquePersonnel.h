#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TEcole;
class TPersonnel;
class TPersonnelType;
class TPersonnels;
class TPersonnelsPointeuses;
class TPersonnelsTypes;
class TPrintChoiceMessage;
class TProfesseur;

// Add or change one staff member. The dialog only checks; the record window
// writes what it holds once it closes with OK.
class TFrmAjoutPersonnel : public QDialog
{
    Q_OBJECT

public:
    // `membre` null: a new member. `groupe`: preselected when not null.
    TFrmAjoutPersonnel(TPersonnel *membre, TEcole *ecole, TPersonnelType *groupe, QWidget *parent = nullptr);

    // The provisional matricule of a counter value: one leading "0" at least,
    // eleven characters for values of up to ten digits; longer values whole.
    static QString MatriculeProvisoire(qint64 valeur);
    // Whether the matricule field takes the key, its text being `texte`.
    static bool MatriculeAccepteTouche(int key, Qt::KeyboardModifiers modifiers, const QString &texte);

    // The chosen group; null for the empty entry.
    TPersonnelType *Groupe() const;
    // The code of the chosen country ("" for the empty entry).
    QString CodePays() const;
    // The picture chosen for the member; null when none.
    const QImage &Photo() const { return m_photo; }
    void SetPhoto(const QImage &photo);

    QLabel *lblTitre;
    QLineEdit *edNom;
    QLineEdit *edPrenom;
    QLineEdit *edMatricule;
    QToolButton *btnMatricule;
    QLineEdit *edRue;
    QLineEdit *edNumero;
    QLineEdit *edCodePostal;
    QLineEdit *edLocalite;
    QLineEdit *edBoite;
    QComboBox *cmbGroupe;
    QComboBox *cmbCivilite;
    QComboBox *cmbPays;
    QPushButton *imgPhoto;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void btnMatriculeClick();
    void imgPhotoClick();
    void btnValiderClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TPersonnel *m_membre;
    TEcole *m_ecole;
    QImage m_photo;
};

// Add or change one staff group; refuses an empty or already used label.
class TFrmAjoutTypePersonnel : public QDialog
{
    Q_OBJECT

public:
    // `groupe` null: a new group.
    TFrmAjoutTypePersonnel(TPersonnelsTypes *types, TPersonnelType *groupe, QWidget *parent = nullptr);

    QLabel *lblTitre;
    QLineEdit *edLibelle;
    QCheckBox *cbExterne;
    QPushButton *btnValider;

public Q_SLOTS:
    void btnValiderClick();

private:
    TPersonnelsTypes *m_types;
    TPersonnelType *m_groupe;
};

// The teachers of the attribution module without staff record, all in one
// list: each ticked one gets a new record, or is linked to an existing member
// that has no teacher yet. Unticked ones, or all when the dialog is closed,
// are asked again at the next opening.
class TFrmLiaisonProf : public QDialog
{
    Q_OBJECT

public:
    TFrmLiaisonProf(const QList<TProfesseur *> &professeurs, const TPersonnels &personnels,
                    QWidget *parent = nullptr);

    struct Choix
    {
        TProfesseur *Professeur = nullptr;
        TPersonnel *Membre = nullptr; // null: create the record
    };
    // The ticked teachers, in list order, once validated.
    QList<Choix> ChoixRetenus() const;
    // The list of row `ligne`: "Créer le professeur", then the free members.
    QComboBox *ChoixDe(int ligne) const;

    QLabel *lblProfesseur;
    QTreeWidget *lvProfesseurs;
    QPushButton *btnValider;

public Q_SLOTS:
    void btnValiderClick();
};

// "Gestion des membres du personnel": the staff member chosen in the staff
// tree, its meal settings and card number, the members and groups kept,
// the teachers tied to staff records, and the staff cards.
class TFrmSignaletiquePersonnel : public QWidget
{
    Q_OBJECT

public:
    // The columns of the time-clock list.
    enum ColonnePointage { colDate, colDebut, colFin, colTotal };

    explicit TFrmSignaletiquePersonnel(QWidget *parent = nullptr);
    ~TFrmSignaletiquePersonnel() override;

    // Before the window is shown; `membre` may be null.
    void Init(TEcole *ecole, TPersonnel *membre);

    TPersonnel *Personnel() const { return m_personnel; }
    TPersonnelType *TypePersonnel() const { return m_typePersonnel; }
    TPersonnelsPointeuses *Pointages() const { return m_pointages.get(); }

    // The two card printouts offered to the print wizard, in index order.
    static const QStringList &PrintoutTitles();
    static const QByteArray &CarteProfesseurXerox2018();
    static const QByteArray &CarteProfesseurBadge();
    // The records of the last cards printed, one a member.
    QTreeWidget *CartesTree;

    QLabel *lblTitre;
    QToolButton *btnPersonnel;
    QToolButton *btnTypePersonnel;
    QTabWidget *pcPersonnel;
    QWidget *tsInformations;
    QWidget *tsDonneesPersonnelles;
    QWidget *tsSituation;
    QWidget *tsAbsences;
    QWidget *tsEvenements;
    QWidget *tsPointage;
    QWidget *tsMenage;
    QWidget *tsDiplomes;
    QLineEdit *edNom;
    QLineEdit *edPrenom;
    QLineEdit *edMatricule;
    QLineEdit *edCivilite;
    QLineEdit *edAdresse;
    QLineEdit *edNumero;
    QLineEdit *edCodePostal;
    QLineEdit *edLocalite;
    QLineEdit *edPays;
    QLineEdit *edBoite;
    QLabel *imgPhoto;
    QCheckBox *cbRepasGratuit;
    QCheckBox *cbFacturer;
    QCheckBox *cbAccesTechnique;
    QLineEdit *edNumeroCarte;
    QComboBox *cmbTypeTarif;
    QComboBox *cmbService;
    QLineEdit *edTelephone;
    QTreeWidget *lvPointage;
    QTreeWidget *lvMenage;
    QTreeWidget *lvDiplomes;
    QMenu *pmPersonnel;
    QAction *miModifierRepas;
    QAction *miSupprimerRepas;
    QAction *miSeparateurArchivage;
    QAction *Annulerlarchivage1;
    QMenu *pmTypePersonnel;
    QAction *MenuItem1;
    QAction *MenuItem2;

public Q_SLOTS:
    void FormShow();
    void FormClose();
    void btnPersonnelLeftClick();
    void btnPersonnelRightClick();
    void btnTypePersonnelLeftClick();
    void btnTypePersonnelRightClick();
    void miModifierRepasClick();
    void miSupprimerRepasClick();
    void Annulerlarchivage1Click();
    void MenuItem1Click();
    void MenuItem2Click();
    void cbRepasGratuitMouseUp();
    void cbFacturerMouseUp();
    void cbAccesTechniqueMouseUp();
    void cmbTypeTarifChange();
    void cmbServiceChange();
    void edNumeroCarteExit();
    void edNumeroCarteKeyDown();
    void edTelephoneExit();

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void AffichePersonnel();
    void VideInformations();
    void RemplitOnglets();
    void LieProfesseurs();
    TPersonnel *CreePersonnelProfesseur(const TProfesseur &professeur);
    void EditePersonnel(TPersonnel *membre);
    void EditeTypePersonnel(TPersonnelType *groupe);
    void MarqueBornes();
    void SauveMembre();
    void ReconstruitArbre(TPersonnel *membre, TPersonnelType *groupe);
    void OffrirImpression();
    void ImprimeCartes(const TPrintChoiceMessage &choix);
    void AfficheMenu(QMenu *menu, QToolButton *bouton);

    TEcole *m_ecole = nullptr;
    TPersonnel *m_personnel = nullptr;
    TPersonnelType *m_typePersonnel = nullptr;
    std::unique_ptr<TPersonnelsPointeuses> m_pointages;
    bool m_prepare = false;
    bool m_carteEditee = false;
};

// "Signalétique des membres du personnel" on the "Personnel" tab.
void RegisterSignaletiquePersonnelCommand();
