#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWizard>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QWizardPage;
class TEcole;

// Names a SPES grid met by the import of the administration's file and,
// optionally, links it to an old index code of the same form and phase: the
// pupils, report-card definitions and class subjects of that code then move
// to the new identifier. The caller runs it through ShowModal; Accepted after
// "Terminer" once written, Rejected after "Annuler".
class TFrmNouvelleGrilleSpecialise : public QWizard
{
public:
    enum Page { PageAccueil, PageEtape1, PageEtape2, PageFin };

    explicit TFrmNouvelleGrilleSpecialise(QWidget *parent = nullptr);

    QWizardPage *wpWelcomePage;
    QWizardPage *wpEtape1;
    QWizardPage *wpEtape2;
    QWizardPage *wmEndPage;

    // Welcome page: the two pictures and their links.
    QToolButton *imgSiel;
    QToolButton *imgSpes;
    QLabel *lnkImageSiel;
    QLabel *lnkImageSpes;

    // Step 1.
    QLabel *lblGrille;
    QLabel *lblForme1;
    QLabel *lblPhase1;
    QLineEdit *edLibelleGrille;
    QLabel *lnkAide;
    QFrame *pnlAide;
    QLabel *lblAide;
    QPushButton *btnFermerAide;

    // Step 2.
    QLabel *lblGrille2;
    QLabel *lblForme2;
    QLabel *lblPhase2;
    QLabel *lblLibelle2;
    QListWidget *lstCodeIndex;
    QFrame *pnlEleves;
    QTreeWidget *lstEleves;
    QLabel *lblNbEleves;

    // End page.
    QLabel *lblGrilleFin;
    QLabel *lblFormeFin;
    QLabel *lblPhaseFin;
    QLabel *lblLibelleFin;
    QFrame *pnlRemplacement;
    QLabel *lblIndexFin;
    QLabel *lblNbElevesFin;
    QFrame *pnlAvertissement;

    QString ClasseCode;
    QString CodeSpes;
    QString Forme;
    QString Phase;
    TEcole *Ecole = nullptr; // not owned
    QStringList ClassesConcernees;
    // The old index code chosen, empty for none.
    QString CodeIndex;
    // "Route1" (welcome, step 1, step 2, end) or "Route2" (step 1, end).
    QString Route;

    void Initialise(const QString &classeCode, const QString &codeSpes, const QString &forme,
                    const QString &phase, TEcole *ecole, bool avecAccueil);

    int nextId() const override;
    bool validateCurrentPage() override;
    void initializePage(int id) override;
    void accept() override;

    // The full-size pictures of the welcome page.
    static QPixmap ImageSiel();
    static QPixmap ImageSpes();
    static const QString kTitreImageSiel;
    static const QString kTitreImageSpes;
    static const QString kAucunIndex;

private:
    void ChoixCodeIndex(const QString &texte);
    void BasculeAide();
    void ApercuImage(int numero);
};
