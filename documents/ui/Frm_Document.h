#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TEcole;
class TEleve;
class TFrmApercu;
class TMemTable;
class TQuery;

// The letter codes the window edits, in the order the secretariat knows
// them: the absence letters, then the discipline letters, then the PMS ones.
const QStringList &LetterTemplateCodes();

// "Gestion des Documents": the secretariat edits the letter templates of
// DOCUMENTS (absence and discipline letters), with pickers that insert a
// placeholder or a line marker at the caret, and previews them. Docked by
// the main window, driven by the administration toolbar: 6030 edit, 6032
// save, 6033 cancel (6029 new and 6031 delete do nothing here).
class TFrmDocument : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmDocument(QWidget *parent = nullptr);
    ~TFrmDocument() override;

    // The year whose first pupil the preview prints for; a year change (6039)
    // takes the main window's new year.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    // The preview window; the program's FrmApercu() when none is given.
    void SetApercu(TFrmApercu *apercu);

    // The letters of the window, one row a letter (CODE_DOC, DESCRIPTION,
    // CONTENU), the current one shown.
    TQuery &QryRapport() { return *m_qryRapport; }
    bool IsEditing() const;

    QLabel *lblTitre;
    QLabel *lblRapport;
    QComboBox *cmbRapport;
    QToolButton *btnAppercu;
    QWidget *pnlCentre;
    QLabel *lblChamps;
    QComboBox *ComboBox1;
    QLabel *lblFormat;
    QComboBox *cmbFormat;
    QPlainTextEdit *memRapport;
    QLineEdit *edtCodeRapport;
    QLineEdit *edtDescription;

public Q_SLOTS:
    void Modifier();
    void Enregistrer();
    void Annuler();
    void cmbRapportChange(int index);
    void ComboBox1Select(int index);
    void cmbFormatSelect(int index);
    void btnAppercuClick();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void OuvreRapports();
    void AfficheRapport();
    void SetLectureSeule(bool readOnly);
    // The memo's text into the row and the row posted; false (with the
    // reason shown) when another workstation changed the letter meanwhile.
    bool PosteRapport();
    void InsereDansMemo(const QString &text);
    void RemplitLigneExemple(TMemTable &rows, TEleve &eleve) const;

    std::unique_ptr<TQuery> m_qryRapport;
    TEcole *m_ecole = nullptr;
    TFrmApercu *m_apercu = nullptr;
};

// Adds "Gestion des Documents" to the main window's "Etablissement" tab: it
// docks the window with the main window's year.
void RegisterLetterTemplatesCommand();
