/*
 * Declares the widget that shows a class's absences and records new ones, one class serving two
 * kinds of grid. The constructor takes the kind, and a variant reference bound at that moment
 * stays the same for the life of the form. Messages from the main window, widget slots and Qt
 * event handlers are the three ways in. They share the current school, class, pupil and five week
 * dates held in the private members. School, class and pupil are null at first, so code that runs
 * early has to allow for that.
 */
#pragma once

#include "absences/GrilleAbsences.h"

#include <QWidget>
#include <array>
#include <memory>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QUrl;
class TEntreeSortie;
class TPrintChoiceMessage;
class TStringGrid;

// The engine of both absence grids: the newer one (day, week, history and
// the user's justifications) and the older day-only one. Their differences
// are the TVarianteGrille of their kind; everything else is here once.
class TGrilleAbsencesForm : public QWidget
{
    Q_OBJECT

public:
    TGrilleAbsencesForm(TGrilleAbsences grille, QWidget *parent = nullptr);
    // Defined out of line because m_entrees is a unique_ptr to a type only forward-declared here.
    // Its deletion needs the complete type, so an inline or defaulted destructor in this header
    // would not compile in files that lack it.
    ~TGrilleAbsencesForm() override;

    TGrilleAbsences Grille() const { return m_grille; }
    void InitForSchool(TEcole *ecole, bool teacherMode);
    void FormShow();

    // The tool bar rebuilt from the year's models.
    void ClearDay();
    TOutilSaisie GetCurrentTool() const;
    QToolButton *BoutonOutil(const QString &caption) const;

    // Messages of the main window.
    void OnStudentSelected(TEleve *eleve, TClasse *classe);
    void OnClassSelected(TClasse *classe);
    void OnMainKey(int key);
    void OnYearChanged();
    void OnSiteSelected();
    // The print exchange: 6026 offers the grid's reports, 6028 prints one.
    void OnPrintRequest();
    void OnPrintReport(const TPrintChoiceMessage &choix);

    // The end date comes before the start date, and both have the same type, so swapped arguments
    // compile without a warning.
    void RecordAbsence(int mode, int periode, TDateTime dateTo, TDateTime dateFrom);
    void RecordForClass(int mode, int periode);
    void RecordHalfDayForClass(int demiJour, TDateTime date);
    void RecordWeekCell();
    void EraseCell();
    void ShowRecap(TEleve *eleve);
    void ShowAbsenceHistory(TEleve *eleve);
    void LoadMyJustifications();
    void ShowWeekDetail();

    TClasse *ClasseCourante() const { return m_classe; }
    TEcole *Ecole() const { return m_ecole; }
    bool TeacherMode() const { return m_teacherMode; }
    // The grid refilled for its class (after a print, among others).
    void FillClass();
    TEleve *EleveSelectionne() const { return m_eleve; }
    TDateTime DateAffichee() const;
    void SetDateAffichee(TDateTime date);
    // Returns a reference to the member, not a copy: a caller that keeps it sees the dates change
    // when the form changes week.
    const std::array<TDateTime, 5> &DatesDeLaSemaine() const { return m_semaine; }
    TDateTime GetWeekCellDate() const;
    // The student of a grid row (0 = first pupil), null for none.
    TEleve *EleveDeLigne(const TStringGrid *grid, int row) const;
    int LigneEleve(const TStringGrid *grid, const TEleve *eleve) const;
    TStringGrid *GrilleCourante() const;

    QLabel *lblTitre;
    QFrame *PanTop, *PanLeft, *Panel2;
    QToolButton *btnMoins, *btnPlus;
    QDateEdit *dtDateJour;
    QScrollArea *ScrollBox1;
    // A QButtonGroup manages the checked state of its buttons but does not own them.
    QButtonGroup *groupeOutils;
    QToolButton *btnFleche = nullptr, *btnDelete = nullptr;
    QFrame *PanDetailAbsence, *PanDateJustificatif;
    QToolButton *btnAffichePresence;
    QComboBox *cmbDateJustificatifs;
    QTabBar *TabVue;
    QStackedWidget *Notebook1;
    // Pointers with a nullptr default can be tested before use, whereas those without one are
    // indeterminate until the constructor assigns them.
    QWidget *TabJour, *TabSemaine = nullptr, *TabDetail, *TabMesJustificatifs;
    TStringGrid *GrdAbsence, *grdSemaine = nullptr;
    QFrame *PanInfo, *PanDetail, *PanRecapitulatif;
    QTextBrowser *HtmlLstJustif, *HtmLstRecap, *HtmLstDetail, *HtmlLstJustif2;
    QToolButton *SpeedButton1;
    QFrame *PanDetailSemaine = nullptr, *PanInfoEleve = nullptr, *PanAbsences = nullptr,
           *PanJustificatif = nullptr;
    QLabel *ImagePhoto = nullptr, *lblNomEleve = nullptr, *lblPrenom = nullptr, *lblClasse = nullptr,
           *lblInjustifie = nullptr, *lblJustifie = nullptr, *lblTitreJustificatif = nullptr,
           *lblNumJustificatif = nullptr, *lblTypeJustif = nullptr, *lblEncodePar = nullptr,
           *lblRemarques = nullptr;
    QPushButton *btnModifieJustificatif = nullptr;
    QToolButton *btnSizePanel = nullptr;
    QTreeWidget *ListView1;
    QMenu *popPeriode;
    QAction *Matin1, *ApresMidi1, *Journe1, *duau1, *sepJustificatif, *Modifierlejustificatif1;

public Q_SLOTS:
    void btnMoinsClick();
    void btnPlusClick();
    // QDateEdit signals a date set by code as well as one picked by the user, and stays silent
    // when the new date equals the old one.
    void dtDateJourChange();
    void TabVueClick(int index);
    void GrdAbsenceSelectCell();
    void GrdAbsenceDblClick();
    void GrdAbsenceFixedCellClick(int column);
    void grdSemaineFixedCellClick(int column);
    void grdSemaineMouseUp();
    void grdSemaineSelectCell();
    void popPeriodePopup();
    void btnDetailJustificatif2Click();
    void btnModifieJustificatifClick();
    // A QTextBrowser also follows a clicked link itself unless its openLinks property is off.
    void HtmLstDetailAnchorClick(const QUrl &ancre);
    void btnAffichePresenceClick();
    void cmbDateJustificatifsChange();
    void SpeedButton1Click();
    void btnSizePanelClick();

protected:
    // Qt delivers events of type QEvent::User and above here; posted ones arrive only once control
    // is back in an event loop.
    void customEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Sees only the events of objects on which this form was installed as a filter; returning true
    // stops the event before it reaches its target.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConstruitFenetre();
    bool BasculeOutilTape(const QKeyEvent *event);
    // Keeps the end-before-start order of RecordAbsence, then adds a third date of the same type,
    // so check the position of each argument.
    void EnregistreSaisie(TOrigineSaisie origine, int mode, int periode, TDateTime dateTo, TDateTime dateFrom,
                          TDateTime jour);
    QWidget *ConstruitPageSemaine();
    void ConstruitBarreOutils();
    void ResetGrid();
    void RefreshRow(TEleve *eleve);
    void RefreshDayRow(TEleve *eleve);
    void RefreshWeekRow(TEleve *eleve);
    void ReleaseClasse();
    void LoadEntrees();
    void SelectStudentInTree(TEleve *eleve);
    void ApplyTab();
    void MajOutilsRecap(bool sousMaximum);
    void DeplaceDate(int sens);
    bool JourGris(TDateTime date) const;
    TContexteSaisie Contexte(TOrigineSaisie origine) const;
    void PostDockRequest();
    QString CodeUtilisateur() const;
    bool AnneeAffichee() const;
    TJustificatifAbsence *GetCellJustification() const;

    TGrilleAbsences m_grille;
    // A reference, not a copy, so the variant must outlive the form. Keep it declared after
    // m_grille: members are initialised in declaration order, so the kind is already set if it is
    // used to choose the variant.
    const TVarianteGrille &m_variante;
    TEcole *m_ecole = nullptr;
    bool m_teacherMode = false;
    // A plain pointer: destroying the form does not by itself delete the class it points to.
    TClasse *m_classe = nullptr;
    bool m_sortisAffiches = false;
    TEleve *m_eleve = nullptr;
    QStringList m_codes;
    std::unique_ptr<TEntreeSortie> m_entrees;
    QList<int> m_elevesEntres;
    // The braces value-initialise all five entries, so none is read uninitialised before a week is
    // loaded.
    std::array<TDateTime, 5> m_semaine{};
    bool m_dialogueOuvert = false;
    int m_dernierChoix = -1;
    // Holds bare pointers, so deleting a button leaves a dangling entry unless the list is updated
    // with it.
    std::vector<QToolButton *> m_outils;
};
