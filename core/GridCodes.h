#pragma once

#include <QString>

// The official vocabulary of the study years and grid codes of secondary
// education: pure functions from a code or small numbers to text. Codes are
// compared exactly (case, spaces); nothing found gives the empty text.

// Official year, with its article ("la première année commune"): current
// codes, then older short codes, then compact codes ("1D23TQ"), then "4SL"
// and "7SP".
QString GetOfficialYearLabel(const QString &grilleCode);
// The same chain without the article.
QString GridCodeToYearPhrase(const QString &grilleCode);
// Short label ("3e année générale"); for an older code, its phrase.
QString GridCodeToYearLabel(const QString &grilleCode);
// The older short code of a current code ("G11OB").
QString GridCodeToShortCode(const QString &grilleCode);

// By year of study (0 reception class to 7) and class type (the index of
// AbrevTypesEnseignement).
QString StudyYearLabel(int annee, int typeEnseignement);
// As StudyYearLabel, the seventh year of alternance told by its sub-kind
// (2 professional, 3 technical of qualification); nothing for primary and
// nursery years.
QString StudyYearLabelSeventh(int annee, int typeEnseignement, int sousType);
QString StudyYearWords(int annee, int typeEnseignement);
QString StudyYearToGridCode(int annee, int typeEnseignement);

// What the pupil's study row of the year says about the article-45
// alternance.
struct TEtudeAlternance
{
    int FlgArticle45 = 0;
    QString ClasseCode;
    QString GrilleCode;
    int CefaAnneeDegre = 0;
};
// Training-year words for a pupil of the article-45 alternance, else
// StudyYearWords; no row is no pupil.
QString StudyYearWordsForPupil(int annee, int typeEnseignement, const TEtudeAlternance *etude);

bool IsOrdinaryGridCode(const QString &grilleCode);
bool IsThirdComplementaryGridCode(const QString &grilleCode);
bool IsS1GridCode(const QString &grilleCode);
// 4 for "D4" in the code, else 3 for "D3", 2 for "D2", 1 for "D1", else 0.
int DegreeFromGridCode(const QString &grilleCode);
// 3 when the code holds "T", else 2 when it holds "P", else 0.
int FormKindFromCode(const QString &code);
QString FormeFromCode(const QString &code);
QString FormeFemininFromCode(const QString &code);
// By form-and-section number (index of CodesFormeSection).
QString FormeFromFormeSection(int formeSection);
QString SectionFromFormeSection(int formeSection);
// "P", "TQ" or "ALT45" for the class types that have one, else empty.
QString FormSectionCode(int typeEnseignement, const QString &grilleCode, bool alternance45);
