// The search pages of the meal kiosk's controller: a pupil by level, year,
// class and photo, a staff member by type and photo, then served as after a
// scan.

#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include "core/base/Exception.h"
#include "meals/Class_RepasEleves.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TFileTable.h"

#include <algorithm>

namespace {

const QString kRechercheHorsConnexion =
    QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion");

// Presses one button and releases the others; an index outside the list releases all of them.
void RechercheEnfonce(QList<TBoutonRecherche> &boutons, int index)
{
    for (int i = 0; i < boutons.size(); ++i)
        boutons[i].Down = i == index;
}

// Searches from the end and returns -1 when nothing is pressed. The GetChosen methods and
// GetSelectedStaffType take the choice from the buttons through it, so no separate copy can
// disagree.
int RechercheDernierEnfonce(const QList<TBoutonRecherche> &boutons)
{
    for (int i = int(boutons.size()) - 1; i >= 0; --i)
        if (boutons.at(i).Down)
            return i;
    return -1;
}

void RechercheSelectionne(QList<TPhotoRecherche> &photos, int index)
{
    for (int i = 0; i < photos.size(); ++i)
        photos[i].Selectionne = i == index;
}

// The page asked for, kept within the pages there are.
void RecherchePages(TPagination &pagination, int count)
{
    // Pages must come out as 1 or more even for a count of 0, because std::clamp needs its upper
    // bound not below the lower one. Page 3 asked of 2 pages becomes 2.
    pagination.Pages = TPagination::PagesPour(count, kRecherchePhotosParPage);
    pagination.Page = std::clamp(pagination.Page, 1, pagination.Pages);
}

} // namespace

void TEcranBorne::SearchChanged() {}

// Screens draw from m_recherche, so callers fill it first; the page changes next and the screen is
// told last.
void TControleurBorneRepas::SetSearchPage(TPageBorne page)
{
    SetPage(page);
    if (m_ecran)
        m_ecran->SearchChanged();
}

void TControleurBorneRepas::GoToSearchChoice()
{
    SetMessage(QString());
    m_viaSearch = true;
    SetSearchPage(TPageBorne::Recherche);
}

// ---------------------------------------------------------------- pupils

void TControleurBorneRepas::ShowStudentSearch()
{
    // The level is asked only when there are "fondamental" classes; otherwise the search goes
    // straight to the years of level 1.
    if (m_cache && m_cache->HasClasseFondamentale()) {
        SetSearchPage(TPageBorne::RechercheEnseignement);
        return;
    }
    ChooseLevel(1);
}

void TControleurBorneRepas::ChooseLevel(int searchLevel)
{
    // Any value but 0 counts as 1. Level 0 is "fondamental", which BuildYearButtons and
    // BuildClassButtons test as SearchLevel == 0.
    m_recherche.SearchLevel = searchLevel == 0 ? 0 : 1;
    BuildYearButtons();
    SetSearchPage(TPageBorne::RechercheAnnee);
}

void TControleurBorneRepas::PreviousFromLevel()
{
    m_viaSearch = true;
    SetSearchPage(TPageBorne::Recherche);
}

// Builds the list anew, so that no year stays pressed; GetChosenYear then answers 0 until the next
// press.
void TControleurBorneRepas::BuildYearButtons()
{
    QList<TBoutonRecherche> &annees = m_recherche.Annees;
    annees.clear();
    // Level 0 has six years, level 1 has seven; each Tag is the year itself.
    const int nombre = m_recherche.SearchLevel == 0 ? 6 : 7;
    for (int annee = 1; annee <= nombre; ++annee)
        annees << TBoutonRecherche{annee,
                                   QString::number(annee) +
                                       (annee == 1 ? QStringLiteral("ere année") : QStringLiteral("e année")),
                                   QString(), false};
    // Tag 10 lies outside the years 1 to 7, so BuildClassButtons can tell this button from a real
    // year.
    if (m_recherche.SearchLevel == 1 && m_cache && m_cache->HasClasseDaspa())
        annees << TBoutonRecherche{10, QStringLiteral("DASPA"), QString(), false};
}

// Mirrors ShowStudentSearch: the level page is returned to only where it was shown on the way in.
void TControleurBorneRepas::PreviousFromYear()
{
    SetSearchPage(m_cache && m_cache->HasClasseFondamentale() ? TPageBorne::RechercheEnseignement
                                                              : TPageBorne::Recherche);
}

void TControleurBorneRepas::YearButtonClick(int tag)
{
    int index = -1;
    for (int i = 0; i < m_recherche.Annees.size(); ++i)
        if (m_recherche.Annees.at(i).Tag == tag)
            index = i;
    if (index < 0)
        return;
    // Pressed before the classes are built, because BuildClassButtons asks GetChosenYear which
    // button is down.
    RechercheEnfonce(m_recherche.Annees, index);
    BuildClassButtons();
    SetSearchPage(TPageBorne::RechercheClasse);
}

// 0 stands for no choice, which is free because the years start at 1.
int TControleurBorneRepas::GetChosenYear() const
{
    const int i = RechercheDernierEnfonce(m_recherche.Annees);
    return i < 0 ? 0 : m_recherche.Annees.at(i).Tag;
}

void TControleurBorneRepas::BuildClassButtons()
{
    m_recherche.Classes.clear();
    // A new list of classes makes both page positions meaningless: classes and pupils start again
    // at page 1.
    m_recherche.ClassPage = TPagination();
    m_recherche.StudentPage = TPagination();
    const int annee = GetChosenYear();
    if (!m_cache || annee == 0)
        return;
    // Both levels have years 1 to 6, so the year alone would mix their classes.
    const bool fondamental = m_recherche.SearchLevel == 0;
    // A DASPA class is listed under its own year and under "DASPA"; its
    // button carries the year pressed, so that its pupils show either way.
    for (const TClasseCds &c : m_cache->ClassesCds())
        if ((c.Niveau == annee || (annee == 10 && c.FlgDaspa)) && c.FlgFondamental == fondamental)
            m_recherche.Classes << TBoutonRecherche{annee, c.Nom, c.Id, false};
    m_recherche.ClassPage.Pages =
        TPagination::PagesPour(int(m_recherche.Classes.size()), kRechercheClassesParPage);
}

void TControleurBorneRepas::PreviousClassPage()
{
    // The list holds the classes of all pages; turning one moves only the position and has the
    // screen redraw, with nothing read again.
    if (!m_recherche.ClassPage.HautActif())
        return;
    --m_recherche.ClassPage.Page;
    if (m_ecran)
        m_ecran->SearchChanged();
}

void TControleurBorneRepas::NextClassPage()
{
    if (!m_recherche.ClassPage.BasActif())
        return;
    ++m_recherche.ClassPage.Page;
    if (m_ecran)
        m_ecran->SearchChanged();
}

// The index counts through the whole list of classes, not from the top of the page shown.
void TControleurBorneRepas::ClassButtonClick(int index)
{
    if (index < 0 || index >= m_recherche.Classes.size())
        return;
    RechercheEnfonce(m_recherche.Classes, index);
    // Without this reset, a class opened after paging through another would start in the middle.
    m_recherche.StudentPage = TPagination();
    BuildStudentPhotos();
}

// Rebuilds the class from its button: Caption is the name, Hint the id, Tag the year pressed. The
// year is therefore the way the class was reached: a DASPA class of year 3 comes back with Niveau
// 3 and FlgDaspa false, or with 10 and true. The id is what finds the pupils.
std::optional<TClasseCds> TControleurBorneRepas::GetChosenClass() const
{
    const int i = RechercheDernierEnfonce(m_recherche.Classes);
    if (i < 0)
        return std::nullopt;
    const TBoutonRecherche &b = m_recherche.Classes.at(i);
    TClasseCds c;
    c.Nom = b.Caption;
    c.Niveau = b.Tag;
    c.Id = b.Hint;
    c.FlgDaspa = b.Tag == 10;
    c.FlgFondamental = m_recherche.SearchLevel == 0;
    return c;
}

void TControleurBorneRepas::PreviousFromClass()
{
    // Rebuilding releases the year pressed before.
    BuildYearButtons();
    SetSearchPage(TPageBorne::RechercheAnnee);
}

TEleveCds TControleurBorneRepas::StudentFromDataSet(const TFileTable &t, int row)
{
    const auto entier = [&](const char *f) { return t.Value(row, QLatin1String(f)).toInt(); };
    TEleveCds e;
    e.Id = entier("ID");
    e.Nom = t.AsString(row, QStringLiteral("NOM"));
    e.Prenom = t.AsString(row, QStringLiteral("PRENOM"));
    e.Matricule = t.AsString(row, QStringLiteral("MATRICULE"));
    e.Classe = t.AsString(row, QStringLiteral("CLASSE"));
    e.Balance = Currency::FromDouble(t.Value(row, QStringLiteral("BALANCE")).toDouble());
    e.Interne = t.AsString(row, QStringLiteral("INTERNE")) == QLatin1String("I");
    e.Session2 = entier("SESSION2") == 1;
    e.Facturer = entier("FACTURER") != 0;
    e.TypeEleve = entier("TYPE_ELEVE");
    return e;
}

// Shows one page of the chosen class, from the open year in network mode and from the cache table
// otherwise. Called for each turn of the page, it also drops the person selected, so that nobody
// out of sight can be validated.
void TControleurBorneRepas::BuildStudentPhotos()
{
    m_recherche.Photos.clear();
    m_recherche.ValiderActif = false;
    m_recherche.TitreClasse.clear();
    m_currentStudent.reset();
    m_currentStaff.reset();
    const std::optional<TClasseCds> classe = GetChosenClass();
    if (classe && m_cache) {
        m_recherche.TitreClasse = QStringLiteral("Classe: ") + classe->Nom;
        QList<TEleveCds> eleves;
        // The number of pupils before this page: 0 on page 1, one full page on page 2.
        const int debut = (std::max(1, m_recherche.StudentPage.Page) - 1) * kRecherchePhotosParPage;
        int total = 0;
        // total is raised before the test and so counts from 1: the first pupil kept is number
        // debut + 1, the last debut + kRecherchePhotosParPage.
        const auto garde = [&] { return total > debut && total <= debut + kRecherchePhotosParPage; };
        if (m_cache->ModeEnReseau()) {
            if (TEcole *ecole = m_ecole.get())
                for (int n = 1; n <= ecole->NbElevesPresents; ++n) {
                    TEleve *e = ecole->GetEleveActifByNum(n);
                    // Pupils without a class are passed over before their class key is read.
                    if (!e || !e->Classe || e->Classe->CleClasse != classe->Id)
                        continue;
                    // Counted even when off the page, since the number of pages needs the whole
                    // class; only the page's own pupils are converted.
                    ++total;
                    if (!garde())
                        continue;
                    TEleveCds r = TCacheBorne::EleveDuModele(*e);
                    // The balance shown is the one the open year computes, in place of what the
                    // conversion set.
                    r.Balance = e->GetSoldeRepas();
                    eleves << r;
                }
        } else {
            // Compared in code: a quote in a key is a character like another.
            TFileTable &t = m_cache->Eleves();
            const QString cle = classe->Id;
            t.SetFilter([cle](const TFileTable &table, int row) {
                return table.AsString(row, QStringLiteral("CLASSE_ID")) == cle;
            });
            // The row numbers are taken while the filter is on. It is then removed at once,
            // because the table belongs to the cache and a filter left on would hide rows from its
            // other readers.
            const QList<int> lignes = t.VisibleRows();
            t.ClearFilter();
            for (int row : lignes) {
                ++total;
                if (garde())
                    eleves << StudentFromDataSet(t, row);
            }
        }
        RecherchePages(m_recherche.StudentPage, total);
        for (const TEleveCds &e : eleves) {
            TPhotoRecherche p;
            p.Eleve = e;
            p.Nom = e.Nom;
            p.Prenom = e.Prenom;
            // Photos are loaded for the page shown only, not for the whole class.
            m_cache->LoadPhotoEleve(e, p.Photo);
            m_recherche.Photos << p;
        }
    }
    // Reached without a chosen class too; the page then opens with no photo and the validate
    // button off.
    SetSearchPage(TPageBorne::RechercheEleve);
}

void TControleurBorneRepas::StudentPhotoClick(int index)
{
    // Pupils and staff share the Photos list, so the entry must hold a pupil before it is taken as
    // one.
    if (index < 0 || index >= m_recherche.Photos.size() || !m_recherche.Photos.at(index).Eleve)
        return;
    RechercheSelectionne(m_recherche.Photos, index);
    // One person at a time: choosing a pupil clears the staff member, as SelectStaffPhoto does the
    // other way round. The rest of the kiosk tells the two apart by which one is set.
    m_currentStudent = m_recherche.Photos.at(index).Eleve;
    m_currentStaff.reset();
    m_recherche.ValiderActif = true;
    if (m_ecran)
        m_ecran->SearchChanged();
}

void TControleurBorneRepas::PreviousStudentPage()
{
    if (!m_recherche.StudentPage.HautActif())
        return;
    --m_recherche.StudentPage.Page;
    // Unlike the class pages, only the current photos are held, so each turn rebuilds them and the
    // selection is lost.
    BuildStudentPhotos();
}

void TControleurBorneRepas::NextStudentPage()
{
    if (!m_recherche.StudentPage.BasActif())
        return;
    ++m_recherche.StudentPage.Page;
    BuildStudentPhotos();
}

void TControleurBorneRepas::PreviousFromStudent()
{
    // BuildClassButtons goes back to page 1; the page is kept aside and restored, within bounds,
    // so that the user returns to the classes just left.
    const int page = m_recherche.ClassPage.Page;
    BuildClassButtons();
    m_recherche.ClassPage.Page = std::clamp(page, 1, m_recherche.ClassPage.Pages);
    SetSearchPage(TPageBorne::RechercheClasse);
}

// ---------------------------------------------------------------- staff

bool TControleurBorneRepas::StaffTypeHasMembers(int typeId) const
{
    // Without an open year or a staff list the answer is false. Archived members do not count, so
    // a type left with only those gets no button.
    const TPersonnels *ps = m_ecole ? m_ecole->GetPersonnels() : nullptr;
    for (int i = 0; ps && i < ps->Count(); ++i) {
        const TPersonnel *p = ps->GetItem(i);
        if (p->TypePersonnel == typeId && !p->Archiver)
            return true;
    }
    return false;
}

void TControleurBorneRepas::BuildStaffTypeButtons()
{
    // Filled apart and assigned at the end: an exception on the way leaves the former buttons
    // whole.
    QList<TBoutonRecherche> boutons;
    if (m_etapeHook)
        m_etapeHook(TEtapeBorne::TypesPersonnel);
    const TPersonnelsTypes *types = m_ecole ? m_ecole->GetPersonnelsTypes() : nullptr;
    for (int i = 0; types && i < types->Count(); ++i) {
        const TPersonnelType *t = types->GetItem(i);
        if (StaffTypeHasMembers(t->Id))
            boutons << TBoutonRecherche{t->Id, t->LIBELLE, QString(), false};
    }
    m_recherche.TypesPersonnel = boutons;
}

void TControleurBorneRepas::ShowStaffTypePage()
{
    if (Offline()) {
        SetMessage(kRechercheHorsConnexion);
        return;
    }
    // One more try, for a read that failed in passing; then the page is refused.
    QString erreur;
    // A second try that succeeds clears the error of the first; only two failures in a row refuse
    // the page.
    for (int essai = 0; essai < 2; ++essai) {
        try {
            BuildStaffTypeButtons();
            erreur.clear();
            break;
        } catch (const Exception &e) {
            erreur = e.Message();
        }
    }
    if (!erreur.isEmpty()) {
        // The old buttons go, so that none can be pressed after a failed read; the current page
        // stays, with the reason shown.
        m_recherche.TypesPersonnel.clear();
        SetMessage(QStringLiteral("La liste des types de personnel n'a pas pu être lue : ") + erreur);
        return;
    }
    SetMessage(QString());
    m_recherche.StaffPage = TPagination();
    m_recherche.Photos.clear();
    m_recherche.ValiderActif = false;
    SetSearchPage(TPageBorne::RechercheTypePersonnel);
}

// -1 stands for no choice, as 0 is accepted as a type by ShowStaffPage.
int TControleurBorneRepas::GetSelectedStaffType() const
{
    const int i = RechercheDernierEnfonce(m_recherche.TypesPersonnel);
    return i < 0 ? -1 : m_recherche.TypesPersonnel.at(i).Tag;
}

void TControleurBorneRepas::StaffTypeButtonClick(int tag)
{
    int index = -1;
    for (int i = 0; i < m_recherche.TypesPersonnel.size(); ++i)
        if (m_recherche.TypesPersonnel.at(i).Tag == tag)
            index = i;
    if (index < 0)
        return;
    // ShowStaffPage asks GetSelectedStaffType for the type, so the button must be pressed first.
    RechercheEnfonce(m_recherche.TypesPersonnel, index);
    m_recherche.StaffPage = TPagination();
    ShowStaffPage();
}

// The staff counterpart of StudentFromDataSet, with the same 0 for unreadable numbers. The balance
// stays a double here, where a pupil's becomes a Currency.
TPersonnelCds TControleurBorneRepas::StaffFromDataset(const TFileTable &t, int row)
{
    const auto entier = [&](const char *f) { return t.Value(row, QLatin1String(f)).toInt(); };
    TPersonnelCds p;
    p.Id = entier("ID");
    p.Nom = t.AsString(row, QStringLiteral("NOM"));
    p.Prenom = t.AsString(row, QStringLiteral("PRENOM"));
    p.Matricule = t.AsString(row, QStringLiteral("MATRICULE"));
    p.TypePersonnel = entier("TYPE_PERSONNEL");
    p.Balance = t.Value(row, QStringLiteral("BALANCE")).toDouble();
    p.RepasGratuit = entier("REPAS_GRATUIT") != 0;
    p.TypeTarif = entier("TYPE_TARIF");
    p.FlagFacturer = entier("FLAG_FACTURER") != 0;
    return p;
}

// Gathers all members of the pressed type, then cuts out one page. As with pupils, each call drops
// the person selected and turns validation off.
void TControleurBorneRepas::ShowStaffPage()
{
    m_recherche.Photos.clear();
    m_recherche.ValiderActif = false;
    m_currentStudent.reset();
    m_currentStaff.reset();
    const int type = GetSelectedStaffType();
    QList<TPersonnelCds> membres;
    if (m_cache && type >= 0) {
        TFileTable &t = m_cache->Personnels();
        t.SetFilter([type](const TFileTable &table, int row) {
            return table.Value(row, QStringLiteral("TYPE_PERSONNEL")).toInt() == type;
        });
        // Taken before the filter is removed, for the same reason as in BuildStudentPhotos.
        const QList<int> lignes = t.VisibleRows();
        t.ClearFilter();
        for (int row : lignes)
            membres << StaffFromDataset(t, row);
        // In network mode the members of the open year follow the rows of the cache table, without
        // the archived ones.
        if (m_cache->ModeEnReseau() && m_ecole)
            if (const TPersonnels *ps = m_ecole->GetPersonnels())
                for (int i = 0; i < ps->Count(); ++i) {
                    const TPersonnel *p = ps->GetItem(i);
                    if (p->TypePersonnel == type && !p->Archiver)
                        membres << TCacheBorne::PersonnelDuModele(*p);
                }
    }
    // The full list is known here, so the page is brought within bounds before it is cut out; with
    // Page at least 1, debut cannot be negative.
    RecherchePages(m_recherche.StaffPage, int(membres.size()));
    const int debut = (m_recherche.StaffPage.Page - 1) * kRecherchePhotosParPage;
    for (int i = debut; i < membres.size() && i < debut + kRecherchePhotosParPage; ++i) {
        TPhotoRecherche p;
        p.Personnel = membres.at(i);
        p.Nom = membres.at(i).Nom;
        p.Prenom = membres.at(i).Prenom;
        // m_cache needs no test here: without it membres is empty and the loop does not run.
        m_cache->LoadPhotoPersonnel(membres.at(i), p.Photo);
        m_recherche.Photos << p;
    }
    SetSearchPage(TPageBorne::RecherchePersonnel);
}

void TControleurBorneRepas::SelectStaffPhoto(int index)
{
    if (index < 0 || index >= m_recherche.Photos.size() || !m_recherche.Photos.at(index).Personnel)
        return;
    RechercheSelectionne(m_recherche.Photos, index);
    m_currentStaff = m_recherche.Photos.at(index).Personnel;
    m_currentStudent.reset();
    m_recherche.ValiderActif = true;
    if (m_ecran)
        m_ecran->SearchChanged();
}

void TControleurBorneRepas::PreviousStaffPage()
{
    if (!m_recherche.StaffPage.HautActif())
        return;
    --m_recherche.StaffPage.Page;
    ShowStaffPage();
}

void TControleurBorneRepas::NextStaffPage()
{
    if (!m_recherche.StaffPage.BasActif())
        return;
    ++m_recherche.StaffPage.Page;
    ShowStaffPage();
}

void TControleurBorneRepas::PreviousFromStaff()
{
    // Goes through the full opening of the type page, with its offline test and fresh read; if
    // that is refused, the staff page stays with a message.
    ShowStaffTypePage();
}

// ---------------------------------------------------------------- the person chosen

TIssueScan TControleurBorneRepas::ValidateSearch()
{
    // Does nothing while another person is being served, or until a photo is chosen. m_enScan
    // guards against a second press arriving during the first.
    if (m_enScan || !m_cache || !m_recherche.ValiderActif || (!m_currentStudent && !m_currentStaff))
        return TIssueScan::Ignore;
    m_enScan = true;
    // Lowers the flag on every way out, exceptions included; left up, it would make each later
    // validation be ignored. It falls only after ServePerson has returned.
    struct Fin
    {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_enScan};
    SetMessage(QString());
    m_viaSearch = true;
    // Meals held for an earlier person must not reach the one now served.
    m_personMeals.reset();
    return ServePerson();
}

void TControleurBorneRepas::BackToSearch()
{
    m_basket.clear();
    m_ticketItems.clear();
    m_ticketTotal = Currency();
    m_pave.Ferme();
    // A pupil's page is shown again as it was, with the photos and the selection kept; rebuilding
    // it would clear m_currentStudent. A staff member is dropped instead, and the search resumes
    // at the types.
    if (m_currentStudent) {
        m_recherche.ValiderActif = true;
        SetSearchPage(TPageBorne::RechercheEleve);
    } else {
        m_currentStaff.reset();
        ShowStaffTypePage();
    }
}
