/*
 * Answers two quick questions about a pupil from lists loaded for a whole school year. Each
 * question first goes through AJour, which reloads both lists when the year or one of the two
 * write counters has changed, and otherwise returns at once. Oublie drops the lists, which forces
 * a reload at the next question.
 */
#include "reportcard/IndexEleves.h"

#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/student/EcritureEleve.h"

void TIndexEleves::Oublie()
{
    m_lu = false;
    m_photos.clear();
    m_definitions.clear();
}

void TIndexEleves::AJour(int anneeScolaire)
{
    // The counters are taken before the queries, so a write counted during the reading makes the
    // next call read again.
    const int eleves = EcritureEleve::GenerationEcritures();
    const int cartes = GenerationCartesCreees();
    if (m_lu && m_annee == anneeScolaire && m_generationEleves == eleves && m_generationCartes == cartes)
        return;
    Oublie();
    TQueryInternal photos;
    photos.SetRequestLive(false);
    photos.SQL().Add(
        QStringLiteral("SELECT P.ELEVE_ID FROM PHOTO_ELEVE P WHERE P.PHOTO IS NOT NULL AND EXISTS "
                       "(SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID AND "
                       "E.ANNEE_SCOLAIRE = :iAnnee)"));
    photos.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    photos.Open();
    for (; !photos.Eof(); photos.Next())
        m_photos.insert(photos.Fields(0).AsInteger());
    TQueryInternal definitions;
    definitions.SetRequestLive(false);
    definitions.SQL().Add(
        QStringLiteral("SELECT ELEVEID, BULLETINCLASSEID FROM BULLETIN_ELEVE WHERE ANNEESCOLAIRE = :iAnnee"));
    definitions.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    definitions.Open();
    for (; !definitions.Eof(); definitions.Next())
        m_definitions[definitions.Fields(0).AsInteger()].append(definitions.Fields(1).AsInteger());
    // Set after both queries: if one raises, the lists still count as unread.
    m_lu = true;
    m_annee = anneeScolaire;
    m_generationEleves = eleves;
    m_generationCartes = cartes;
}

bool TIndexEleves::PeutAvoirPhoto(int anneeScolaire, int eleveId)
{
    AJour(anneeScolaire);
    return m_photos.contains(eleveId);
}

bool TIndexEleves::PeutAvoirAutreCarte(int anneeScolaire, int eleveId, int definition)
{
    AJour(anneeScolaire);
    const auto it = m_definitions.constFind(eleveId);
    if (it == m_definitions.constEnd())
        return false;
    // With cards under 12 and 15, asking about 12 gives true; with 12 alone, even twice, it gives
    // false.
    for (int d : *it)
        if (d != definition)
            return true;
    return false;
}
