#pragma once

#include "fees/HistoriqueVirements.h"
#include "fees/LecturesBancaires.h"
#include "fees/ReservationsBancaires.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TExtrait;
class TExtraits;
class TPopupButton97;

// "Gestion bancaire": the bank statement file of the fee (1), meal (2) or
// childcare (3) account read, its credits stored once and booked, and the
// year's lines reviewed by month.
class TFrmVirement : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmVirement(QWidget *parent = nullptr);
    ~TFrmVirement() override;

    // At every docking: Y (not owned), the module, Y - 1 and, from 1 January
    // of Y + 1's calendar year on, Y + 1.
    void Init(TEcole *ecole, int module);

    // "Ouvrir votre fichier de mouvements" after its dialog: the checks, the
    // file read whole, the rows built. False when refused.
    bool OuvreFichier(const QString &chemin);
    // "Mémoriser les mouvements"; false when nothing was memorised.
    bool Memorise();
    void LoadHistory();
    void RefreshSummary();

    // The selected history row.
    TExtrait *SelectedLine() const;
    TEtatMouvement SelectedState() const;
    int SelectedEleveId() const;
    int SelectedPersonnelId() const;
    QTreeWidgetItem *SelectedItem() const;
    void ShowPupilInSelectedRow(TEleve *eleve);
    void ShowStaffInSelectedRow(int personnelId);

    // The row menu's actions on the selected row.
    void CacheMouvement();
    void MontreMouvement();
    void TransfereMouvement(bool versSuivante);
    // Double-click and "Attribuer un mouvement".
    void Attribue(bool parBouton);
    void Reattribue();

    TEcole *Ecole() const { return m_ecole; }
    int Module() const { return m_module; }
    TEcole *AnneePrecedente() const { return m_precedente.get(); }
    TEcole *AnneeSuivante() const { return m_suivante.get(); }
    TExtraits *Extraits() const { return m_extraits.get(); }
    const QList<TLigneImport> &LignesImport() const { return m_lignes; }
    const QString &NomFichier() const { return m_nomFichier; }
    int NbComptabilises() const { return m_comptabilises; }
    int NbInconnus() const { return m_inconnus; }
    int NbCaches() const { return m_caches; }

    // The windows of the manual assignment, installed by their library.
    using TActionVirement = std::function<void(TFrmVirement &)>;
    static void SetAttribution(TActionVirement action);
    static void SetReattribution(TActionVirement action);
    // The payer search of an unknown line: the lines of the search box.
    using TRecherchePayeur = std::function<QStringList(TFrmVirement &, const TExtrait &)>;
    static void SetRecherchePayeur(TRecherchePayeur recherche);

    QTabWidget *pcPrincipal;
    QPushButton *btnOuvrirFichier;
    QPushButton *btnEtape2;
    QPlainTextEdit *mmStatus;
    QTreeWidget *lvImport;
    QWidget *panProgression;
    QProgressBar *pbProgression;
    QTreeWidget *tvHistorique;
    QGroupBox *gbRecapitulatif;
    QLabel *lblComptabilises;
    QLabel *lblInconnus;
    QLabel *lblTotal;
    QPushButton *btnRefresh;
    QPushButton *btnAttribuer;
    QPushButton *btnReattribuer;
    TPopupButton97 *PopupButton975;
    QMenu *pmHistorique;
    QAction *Cacherlemouvement1;
    QAction *Afficherlemouvement1;
    QAction *Transfererverslanneprcdente1;
    QAction *Transfrerverslannesuivante1;
    QAction *Leparent1;
    QWidget *panDroite;
    QPlainTextEdit *mmRecherche;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormShow();
    void ChargeLignesAnnee();
    void CreeAnnees();
    void AfficheLignesImport();
    void ExpandHistoryNode(QTreeWidgetItem *racine);
    void AfficheLigneHistorique(QTreeWidgetItem *item, const TLigneHistoriqueVirement &ligne);
    void SelectionHistorique();
    TExtraits *CollectionDe(TExtrait *ligne) const;
    bool RefusSelection() const;
    void LibereListes();

    TEcole *m_ecole = nullptr;
    int m_module = 1;
    std::unique_ptr<TEcole> m_precedente;
    std::unique_ptr<TEcole> m_suivante;
    std::unique_ptr<TExtraits> m_extraits;
    std::unique_ptr<TExtraits> m_lignesPrecedentes;
    std::unique_ptr<TLiensExtraits> m_liens;
    std::unique_ptr<TLiensExtraits> m_liensPrecedents;
    // New lines not yet stored; given to the year lines when memorised.
    std::vector<std::unique_ptr<TExtrait>> m_nouvelles;
    QList<TLigneImport> m_lignes;
    QHash<const QTreeWidgetItem *, TLigneHistoriqueVirement> m_lignesHistorique;
    QString m_nomFichier;
    int m_comptabilises = 0;
    int m_inconnus = 0;
    int m_caches = 0;
};

// The three "Gestion bancaire" commands of the fee, meal and childcare tabs.
void InstallVirementCommands();
