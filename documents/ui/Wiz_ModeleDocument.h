#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TModeleDocument;
class TModelesDocuments;
class TWordModelViewer;

// A Word file above this size (whole kilobytes) is refused as a model.
constexpr qint64 kModeleDocumentMaxKb = 1500;

// "Gestionnaire de Documents Personalisés": creates, edits, deletes and
// exports the school's Word models. Made and run modally by its caller,
// which frees it; it owns its collection of models.
class TWizModeleDocument : public QDialog
{
    Q_OBJECT
public:
    enum TMode { mdCreation = 0, mdEdition = 1, mdSuppression = 2 };

    explicit TWizModeleDocument(QWidget *parent = nullptr);
    ~TWizModeleDocument() override;

    // Start page
    QWidget *wmInteriorWizardPage2 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *rbDelete = nullptr;
    // List page
    QWidget *wpgListe = nullptr;
    QTreeWidget *ListView1 = nullptr;
    TWordModelViewer *OleContainer2 = nullptr;
    QPushButton *btnSaveDocument = nullptr;
    // Detail page
    QWidget *wpgDetail = nullptr;
    QLineEdit *edLibelle = nullptr;
    QPlainTextEdit *MemDescription = nullptr;
    QLineEdit *edDoc = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QComboBox *cmbFamille = nullptr;
    QLabel *lblSousFamille = nullptr;
    QComboBox *cmbSousFamille = nullptr;
    QCheckBox *cbSuiviImpression = nullptr;
    QCheckBox *cbCourrier = nullptr;
    // The wizard's buttons
    QPushButton *btnPrecedent = nullptr;
    QPushButton *btnSuivant = nullptr;
    QPushButton *btnTerminer = nullptr;
    QPushButton *btnAnnuler = nullptr;

    TMode Mode() const { return m_mode; }
    // The pages of the mode's route, by object name.
    QStringList Route() const;
    QWidget *CurrentPage() const;
    TModelesDocuments *Modeles() const { return m_modeles.get(); }
    // The copy of the last displayed model (empty before any display).
    const QString &TempFile() const { return m_tempFile; }

    void Next();
    void Back();
    // Writes the mode's change; true when it is saved and the wizard closed.
    bool Finish();
    // Fills the detail page from the model and shows it in the viewer.
    void Display(TModeleDocument *modele);
    // The browse button's check of a chosen file: its path goes into edDoc
    // and the viewer, or a warning says why not. True when taken.
    bool ChooseWordFile(const QString &path);
    void Browse();
    void ExportModele();

private:
    void SetMode(TMode mode);
    void ShowPage(QWidget *page);
    void FamilleChanged(int famille);
    void FillList();
    void UpdateButtons();
    TModeleDocument *SelectedModele() const;
    void ShowInViewer(const QString &path);

    std::unique_ptr<TModelesDocuments> m_modeles;
    TMode m_mode = mdCreation;
    QStackedWidget *m_pages = nullptr;
    QString m_tempFile;
    TModeleDocument *m_displayed = nullptr;
};

// The main window's command "Gestion des Documents Types Word" that runs
// the wizard.
void RegisterModeleDocumentCommand();
