#pragma once

#include <QByteArray>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TDocUser;
class TDocUsers;
class TEditeurCourrier;
class TRapport2;

// The preview's templates, held by the window: the school's letterhead,
// blank paper, blank paper with the bank transfer form at the foot.
enum class TDocUserModele { EnTete, Vierge, Virement };
QByteArray DocUserPreviewTemplate(TDocUserModele modele);

// "Gestion des documents types": the secretariat's word processor for the
// rich-text documents of DOCUMENT_USER, by category in a tree, with a
// picker of the category's bracket fields. Docked by the main window (when
// PRJ_DOCUSE is on), driven by the administration toolbar: 6029 new, 6030
// edit, 6031 delete, 6032 save, 6033 cancel; the print button (6026)
// previews the document.
class TFrmDocUser : public QWidget
{
    Q_OBJECT

public:
    enum TEtat { etLecture = 0, etNouveau = 1, etModification = 2 };

    explicit TFrmDocUser(QWidget *parent = nullptr);
    ~TFrmDocUser() override;

    TEtat Etat() const { return m_etat; }
    // The window's own documents, made when it is shown; null before.
    TDocUsers *DocUsers() const { return m_docs.get(); }
    // The category of the selected node or of its parent; -1 with none.
    int CategorieSelectionnee() const;
    // Null when no document node is selected.
    TDocUser *DocumentSelectionne() const;
    // The node of a document, null when the tree does not show it.
    QTreeWidgetItem *NoeudDocument(int documentId) const;

    // The report the print button previews, built but not shown; null (and
    // the reason told) when there is nothing to preview.
    std::unique_ptr<TRapport2> PrepareApercu();

    // Item data of the tree, column 0.
    static constexpr int kRoleCategorie = Qt::UserRole + 1; // a category node's TYPE_DOC
    static constexpr int kRoleDocument = Qt::UserRole + 2;  // a document node's identifier
    static constexpr int kRoleTypeEnvoi = Qt::UserRole + 3; // its icon: 0 letter, 1 e-mail

    QTreeWidget *tvDocuments;
    QWidget *pnlHaut;
    QWidget *pnlOptions;
    QLabel *lblLibelle;
    QLineEdit *edtLibelle;
    QCheckBox *cbEnTete;
    QLabel *lblTypeEnvoi;
    QComboBox *cmbTypeEnvoi;
    QCheckBox *cbAdresse;
    QCheckBox *cbVirement;
    // The text with its tools; its fields' row is laid out in pnlHaut.
    TEditeurCourrier *edCourrier;

public Q_SLOTS:
    void Nouveau();
    void Modifier();
    void Supprimer();
    void Enregistrer();
    void Annuler();
    void Apercu();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    // The tree of the documents, that document's node selected, else its
    // category's; `affiche` shows the selection in the editor.
    void ConstruitArbre(int documentId, int categorie, bool affiche);
    // The same, the open categories kept open.
    void ReconstruitArbre(int documentId, int categorie, bool affiche);
    void AfficheNoeud(QTreeWidgetItem *item);
    void ChargeTexte(const TDocUser *doc);
    void RemplitChamps(int categorie);
    void SetEtat(TEtat etat);
    void MajOptions();
    void FormatDeFrappeInitial();
    void AbandonneNouveau();

    std::unique_ptr<TDocUsers> m_docs;
    TEtat m_etat = etLecture;
    TDocUser *m_nouveau = nullptr; // a new document not saved yet, in m_docs
    // The stored text the editor was filled with: the save is conditioned on it.
    QByteArray m_texteAffiche;
};

// Adds "Gestion des documents types" to the main window's "Etablissement"
// tab, shown when PRJ_DOCUSE is on: it docks the window.
void RegisterDocUserCommand();
