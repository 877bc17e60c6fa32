#pragma once

#include "internships/AssistantCertificat.h"
#include "internships/DocumentsDiplomes.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDocumentsCertificats;
class TWizardPage;
class TWizardPages;

// "Attribution des Certificats": the year-end certificates of one school
// year, by type and session; results and CESS numbers are written as they
// are typed, Finish only prints.
class TWizCertificat : public QDialog
{
    Q_OBJECT

public:
    explicit TWizCertificat(QWidget *parent = nullptr);
    ~TWizCertificat() override;

    // Works on a private year of the same school year and sites.
    void SetEcole(TEcole *ecole);
    // The head of school the signatures start from (civility 1 a man, 2 or 3 a woman).
    void SetDirection(int civilite, const QString &nom, const QString &prenom, const QString &fonction);

    void FormShow();
    void ChoixType(int type);
    void ChargerClasses();
    void InitGrille();
    void RemplirGrille(TClasse *classe);
    void RafraichirLigne(int ligne);
    // A click on a cell of the grid, as the mouse handler passes it on.
    void ClicCellule(int ligne, int colonne);
    void grdCertificatCellEdited(int ligne, int colonne);
    void TreeView1Click();
    void CreerChoixDocuments();
    void wpAttributionResultatShow();
    void wpChoixDocumentShow();
    void wmWizard1Finish();
    void wmWizard1Cancel();

    int Type() const { return m_type; }
    int Session() const { return m_session; }
    TRapportCertificat Document() const { return m_document; }
    TEcole *Ecole() const { return m_ecole.get(); }
    TAssistantCertificat *Assistant() const { return m_assistant.get(); }
    // The number of certificates the last type choice copied from the decisions.
    int CopiesDelibe() const { return m_copiesDelibe; }
    TEleve *EleveLigne(int ligne) const;

    // Prints the chosen document; ImprimeDocument unless a test replaces it.
    std::function<void(TWizCertificat &)> Imprime;
    // Builds and shows the chosen document of the checked classes, or writes
    // the transmission files into a folder the user picks.
    void ImprimeDocument();
    // The folder the last transmission was written to; the next choice opens there.
    QString DossierTransmission;

    TWizardPages *Wizard1;
    TWizardPage *wpChoixCertif;
    TWizardPage *wpSession;
    TWizardPage *wpChoixAttributionResultat;
    TWizardPage *wpAttributionResultat;
    TWizardPage *wpChoixDocument;
    TWizardPage *wpSignature;
    TWizardPage *wpChoixClasse;
    TWizardPage *wmPageDeFin;

    QList<QRadioButton *> BoutonsType;
    QRadioButton *rbSession1;
    QRadioButton *rbSession2;
    QRadioButton *cbAttribuerResultat;
    QRadioButton *cbNePasAttribuerResultat;
    QTreeWidget *TreeView1;
    QTableWidget *grdCertificat;
    QScrollArea *sbDocument;
    QList<QRadioButton *> BoutonsDocument;
    QCheckBox *cbDocumentDateAu;
    QDateEdit *dtDocument;
    QLineEdit *edCivilitePresident;
    QLineEdit *edNomPresident;
    QLineEdit *edPrenomPresident;
    QLineEdit *edFonctionPresident;
    QLineEdit *edCiviliteSecretaire;
    QLineEdit *edNomSecretaire;
    QLineEdit *edPrenomSecretaire;
    QLineEdit *edFonctionSecretaire;
    QTreeWidget *lstClasse;
    QCheckBox *cbInclureEchecs;
    QCheckBox *cbPrintEncore;
    QCheckBox *cbCertificatEncore;

private:
    void ConstruitPages();
    void AfficheClasses(const QList<TClasseArbreCertificat> &classes);
    int ColonneCESS() const;
    QList<TClasseArbreCertificat> ClassesImprimees(bool cocheesSeulement) const;

    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TAssistantCertificat> m_assistant;
    std::unique_ptr<TParamDiplomes> m_param;
    std::unique_ptr<TParamResultatDiplomes> m_paramResultats;
    std::unique_ptr<TDocumentsDiplomes> m_documents;
    QList<TColonneResultat> m_colonnes;
    QList<TClasseArbreCertificat> m_classesArbre;
    TRapportCertificat m_document;
    TClasse *m_classe = nullptr;
    int m_type = 0;
    int m_session = 0;
    int m_copiesDelibe = 0;
    bool m_occupe = false;
    bool m_remplissage = false;
    int m_civiliteDirection = 0;
    QString m_nomDirection, m_prenomDirection, m_fonctionDirection;
};

// Opens the wizard modally on a private copy of the year.
void OuvreAssistantCertificats(QWidget *parent, TEcole *ecole);
// The previews of one finish of the wizard: each tree in its own, then the
// node lists together.
void MontreDocumentsCertificats(TDocumentsCertificats &run);
