/*
 * Builds two in-memory catalogues of report templates and finds their entries by name. The
 * constructors only register a group and a name per entry; the layout stays as default-constructed
 * until SetModele supplies one, so finding a template does not prove that it has a layout.
 * Listings follow the order of registration, while lookups go from the newest entry to the oldest.
 * The choice of a decision page is left to a free function, which asks the catalogue which names
 * it holds.
 */
#include "reportcard/AnnexesDecision.h"

#include "reportcard/DecisionsFinAnnee.h"

namespace {

// Suffixes glued to a base name by AjouteAvecVariantes; their order here is the order in which the
// variants are listed.
const char *const kVariantesAnnexe[] = {"bis",     "ter",    "quater", "quinquies", "sexies",
                                        "septies", "octies", "nonies", "decies"};

// The decision pages, as the rules of the decision template name them.
const char *const kPagesDecision[] = {
    "Decision1DegreCommun",
    "Decision2Complementaire",
    "Decision1DegreDifferencie",
    "Decision3SDO",
    "Decision2eDegre",
    "Decision3eDegre",
    "Decision5eQualifiante",
    "Decision6eQualifianteAvecQualif",
    "Decision5ePEQ",
    "Decision7ePEQ",
    "Decision6ePEQ",
    "Decision7eQualifianteAvecQualif",
    "DecisionArticle45",
    "Decision4eCPU",
    "Decision4ePEQCompl",
    "DecisionC3DCPU",
    "DecisionC2DCPU",
    "Decision7eDFPC",
    "Decision6eDFPC",
    "Bul6",
    "Bul60",
};

} // namespace

// Searching from the back is what makes the last entry win among equal names. The pointer leads
// into the store itself, so a later SetModele on that name changes what the holder of the pointer
// sees.
const TReportTemplate *TModelesAnnexes::FindReport(const QString &nom) const
{
    for (auto it = m_modeles.rbegin(); it != m_modeles.rend(); ++it)
        if (it->Modele.name == nom)
            return &it->Modele;
    return nullptr;
}

// Must search in the same direction as FindReport, otherwise SetModele could fill one of two
// entries with the same name while FindReport returns the other.
TModelesAnnexes::TModeleAnnexe *TModelesAnnexes::Trouve(const QString &nom)
{
    for (auto it = m_modeles.rbegin(); it != m_modeles.rend(); ++it)
        if (it->Modele.name == nom)
            return &*it;
    return nullptr;
}

QStringList TModelesAnnexes::Noms() const
{
    QStringList noms;
    for (const TModeleAnnexe &m : m_modeles)
        noms.append(m.Modele.name);
    return noms;
}

QStringList TModelesAnnexes::NomsDuGroupe(const QString &groupe) const
{
    QStringList noms;
    for (const TModeleAnnexe &m : m_modeles)
        if (m.Groupe == groupe)
            noms.append(m.Modele.name);
    return noms;
}

// Groups come in the order of their first entry, each once, even when the entries of a group are
// not adjacent.
QStringList TModelesAnnexes::Groupes() const
{
    QStringList groupes;
    for (const TModeleAnnexe &m : m_modeles)
        if (!groupes.contains(m.Groupe))
            groupes.append(m.Groupe);
    return groupes;
}

bool TModelesAnnexes::SetModele(const QString &nom, const TReportTemplate &modele)
{
    TModeleAnnexe *m = Trouve(nom);
    if (!m)
        return false;
    // The assignment replaces the whole template, name included, so the registered name is put
    // back afterwards; without that the entry could no longer be found under it.
    m->Modele = modele;
    m->Modele.name = nom;
    return true;
}

// Does not look for an existing entry: a name added again makes a second one, which hides the
// first from FindReport and SetModele but not from Noms or Count.
void TModelesAnnexes::Ajoute(const QString &groupe, const QString &nom)
{
    TModeleAnnexe m;
    m.Groupe = groupe;
    m.Modele.name = nom;
    m_modeles.push_back(std::move(m));
}

void TModelesAnnexes::AjouteAvecVariantes(const QString &groupe, const QString &nom)
{
    Ajoute(groupe, nom);
    for (const char *v : kVariantesAnnexe)
        Ajoute(groupe, nom + QLatin1String(v));
}

// NomsDuGroupe compares these texts exactly, so they serve as keys: callers should pass the
// constants rather than retype them. They are initialised at run time, so a catalogue must not be
// built by a static object of another source file that may be initialised earlier.
const QString TFrmAnnexes::GroupeArchives = QStringLiteral("Archives (à restaurer le cas échéant)");
const QString TFrmAnnexes::GroupeDecisions = QStringLiteral("Désion de fin d'année (4e page de bulletin)");
const QString TFrmAnnexes::GroupeAOAAOBAOC = QStringLiteral("AOA - AOB -AOC");
const QString TFrmAnnexes::GroupeCefa = QStringLiteral("Annexe CEFA");

TFrmAnnexes::TFrmAnnexes()
{
    // 48 numbers with ten names each, from A0, A0bis to A47decies, make 480 entries.
    for (int n = 0; n <= 47; ++n)
        AjouteAvecVariantes(GroupeArchives, QStringLiteral("A%1").arg(n));
    Ajoute(GroupeArchives, QStringLiteral("ALibre"));
    Ajoute(GroupeArchives, QStringLiteral("AIndefinie"));
    for (const char *nom : kPagesDecision)
        Ajoute(GroupeDecisions, QLatin1String(nom));
    for (const char *nom : {"AOA", "AOB", "AOC", "AOACEFA", "AOCCEFA"})
        Ajoute(GroupeAOAAOBAOC, QLatin1String(nom));
    for (int n = 1; n <= 6; ++n) {
        Ajoute(GroupeCefa, QStringLiteral("ACefa%1").arg(n));
        Ajoute(GroupeCefa, QStringLiteral("ACefa%1bis").arg(n));
        Ajoute(GroupeCefa, QStringLiteral("ACefa%1ter").arg(n));
    }
    for (const char *nom : {"ACefa43", "ACefa44", "ACefa45", "ACefa45_5eAnnee"})
        Ajoute(GroupeCefa, QLatin1String(nom));
}

const TReportTemplate *TFrmAnnexes::GetReportDecision(const TDecEntreeModele &entree,
                                                      const QString &fase) const
{
    // The leading :: is needed because the member of the same name hides the free function. The
    // lambda lets that function test whether a template is registered before settling on its name.
    const QString nom =
        ::GetReportDecision(entree, fase, [this](const QString &n) { return FindReport(n) != nullptr; });
    return nom.isEmpty() ? nullptr : FindReport(nom);
}

const QString TFrmAnnexes2023::GroupeAnnexes = QStringLiteral("Annexes");
const QString TFrmAnnexes2023::GroupeAOAAOBAOC = QStringLiteral("AOA - AOB -AOC");
const QString TFrmAnnexes2023::GroupeCefa = QStringLiteral("Annexe CEFA");

TFrmAnnexes2023::TFrmAnnexes2023()
{
    // Unlike the older catalogue, numbering starts at 1 and only 39 has variants. They are added
    // inside the loop so that the listing reads A39, A39bis, A39ter, A39quater, A40.
    for (int n = 1; n <= 47; ++n) {
        Ajoute(GroupeAnnexes, QStringLiteral("A%1").arg(n));
        if (n == 39)
            for (const char *v : {"bis", "ter", "quater"})
                Ajoute(GroupeAnnexes, QStringLiteral("A39") + QLatin1String(v));
    }
    Ajoute(GroupeAnnexes, QStringLiteral("ALibre"));
    Ajoute(GroupeAnnexes, QStringLiteral("A4Jusque2024"));
    Ajoute(GroupeAnnexes, QStringLiteral("A4bisJusque2024"));
    for (const char *nom : {"AOA", "AOB", "AOC"})
        Ajoute(GroupeAOAAOBAOC, QLatin1String(nom));
    for (int n = 1; n <= 6; ++n) {
        Ajoute(GroupeCefa, QStringLiteral("ACefa%1").arg(n));
        Ajoute(GroupeCefa, QStringLiteral("ACefa%1bis").arg(n));
        Ajoute(GroupeCefa, QStringLiteral("ACefa%1ter").arg(n));
    }
    for (const char *nom : {"ACefa39", "ACefa39bis", "ACefa43", "ACefa44", "ACefa45", "ACefa45_5eAnnee"})
        Ajoute(GroupeCefa, QLatin1String(nom));
}
