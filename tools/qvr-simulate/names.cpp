/*
 * Draws random personal names for the synthetic testers and matches from fixed UTF-8 tables of
 * male and female given names and surnames. RandomName takes every choice from the caller's Rng,
 * so a given seed and call order always give the same names. About three in ten names get a middle
 * initial, and a few of the rest get a double-barrelled surname. NameParts::Full joins the parts
 * into the display name that the rest of the generator keys identities on.
 */
#include "names.h"

#include <iterator>

namespace qvrsim {

namespace {
// Given names and surnames as they occur in North American and European family trees; some carry
// accented letters, a few are of two words.
// clang-format off
const char *const kMale[] = {
    "James", "John", "Robert", "Michael", "William", "David", "Richard", "Joseph", "Thomas", "Charles",
    "Christopher", "Daniel", "Matthew", "Anthony", "Mark", "Donald", "Steven", "Paul", "Andrew", "Joshua",
    "Kenneth", "Kevin", "Brian", "George", "Timothy", "Ronald", "Edward", "Jason", "Jeffrey", "Ryan",
    "Jacob", "Gary", "Nicholas", "Eric", "Jonathan", "Stephen", "Larry", "Justin", "Scott", "Brandon",
    "Benjamin", "Samuel", "Gregory", "Alexander", "Frank", "Patrick", "Raymond", "Jack", "Dennis", "Jerry",
    "Tyler", "Aaron", "José", "Adam", "Nathan", "Henry", "Douglas", "Zachary", "Peter", "Kyle",
    "Walter", "Ethan", "Jeremy", "Harold", "Keith", "Christian", "Roger", "Noah", "Gerald", "Carl",
    "Terry", "Sean", "Austin", "Arthur", "Lawrence", "Jesse", "Dylan", "Bryan", "Joe", "Jordan",
    "André", "Søren", "Jürgen", "Ramón", "Łukasz", "François", "Björn", "Hans", "Pieter", "Lars",
    "Mikael", "Giovanni", "Matteo", "Seán", "Tomás", "Dmitri", "Kazimierz", "Olaf", "Émile", "Niels",
};
// clang-format on
// clang-format off
const char *const kFemale[] = {
    "Mary", "Patricia", "Jennifer", "Linda", "Elizabeth", "Barbara", "Susan", "Jessica", "Sarah", "Karen",
    "Lisa", "Nancy", "Betty", "Margaret", "Sandra", "Ashley", "Kimberly", "Emily", "Donna", "Michelle",
    "Carol", "Amanda", "Dorothy", "Melissa", "Deborah", "Stephanie", "Rebecca", "Sharon", "Laura", "Cynthia",
    "Kathleen", "Amy", "Angela", "Shirley", "Anna", "Brenda", "Pamela", "Emma", "Nicole", "Helen",
    "Samantha", "Katherine", "Christine", "Debra", "Rachel", "Carolyn", "Janet", "Catherine", "Maria", "Heather",
    "Diane", "Ruth", "Julie", "Olivia", "Joyce", "Virginia", "Victoria", "Kelly", "Lauren", "Christina",
    "Joan", "Evelyn", "Judith", "Megan", "Andrea", "Cheryl", "Hannah", "Jacqueline", "Martha", "Gloria",
    "Zoë", "Renée", "Chloé", "Hélène", "Ágnes", "Inês", "Małgorzata", "Ingrid", "Astrid", "Siobhán",
    "Margit", "Annelies", "Giulia", "Francesca", "Karin", "Brigitte", "Mary Ann", "Anne Marie", "Signe", "Åsa",
};
// clang-format on
// clang-format off
const char *const kSurnames[] = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Miller", "Davis", "Wilson", "Anderson", "Taylor",
    "Thomas", "Moore", "Martin", "Jackson", "Thompson", "White", "Harris", "Clark", "Lewis", "Robinson",
    "Walker", "Young", "Allen", "King", "Wright", "Scott", "Hill", "Green", "Adams", "Baker",
    "Nelson", "Carter", "Mitchell", "Roberts", "Turner", "Phillips", "Campbell", "Parker", "Evans", "Edwards",
    "Collins", "Stewart", "Morris", "Murphy", "Cook", "Rogers", "Morgan", "Cooper", "Peterson", "Reed",
    "Bailey", "Bell", "Kelly", "Howard", "Ward", "Cox", "Richardson", "Wood", "Watson", "Brooks",
    "Bennett", "Gray", "James", "Hughes", "Price", "Sanders", "Myers", "Long", "Ross", "Foster",
    "Powell", "Jenkins", "Perry", "Russell", "Sullivan", "Fisher", "Henderson", "Coleman", "Simmons", "Patterson",
    "Jordan", "Reynolds", "Hamilton", "Graham", "Wallace", "Woods", "Cole", "West", "Owens", "Marshall",
    "Ellis", "Harrison", "Gibson", "McDonald", "Kennedy", "Wells", "Alvarez", "Hayes", "Murray", "Ford",
    "O'Brien", "O'Connor", "MacLeod", "Fitzgerald", "Gallagher", "Byrne", "Doyle", "Kavanagh", "Quinn", "Walsh",
    "García", "Sánchez", "Martínez", "Rodríguez", "Hernández", "Gómez", "Muñoz", "Núñez", "Gonçalves", "Peña",
    "Müller", "Schröder", "Schäfer", "Köhler", "Weiß", "Becker", "Hoffmann", "Wagner", "Fischer", "Zimmermann",
    "Lefèvre", "Dubois", "Moreau", "Girard", "Lemaître", "Rousseau", "Fontaine", "Chevalier", "Bérubé", "Côté",
    "Sørensen", "Jørgensen", "Nielsen", "Andersen", "Björklund", "Lindqvist", "Åberg", "Jönsson", "Söderberg", "Håkansson",
    "Dvořák", "Novák", "Kovács", "Szabó", "Nowak", "Wiśniewski", "Kowalczyk", "Żukowski", "Horváth", "Šimek",
    "van der Berg", "de Vries", "Janssen", "Bakker", "Visser", "Smit", "Mulder", "de Jong", "van Dijk", "Bos",
    "Rossi", "Bianchi", "Esposito", "Romano", "Ricci", "Marino", "Greco", "Bruno", "Gallo", "Conti",
    "Ivanov", "Petrov", "Sokolov", "Lebedev", "Kozlov", "Novikov", "Morozov", "Volkov", "Pavlov", "Orlov",
    "Lindsay", "Cameron", "Douglas", "Forbes", "Grant", "Hamill", "Innes", "Keir", "Munro", "Sinclair",
};
// clang-format on
}  // namespace

// Draws in a fixed order: the given name, then the surname, then at most two chances. The middle
// initial comes with probability 0.3. The hyphenated surname comes only when no initial was given,
// so about 0.7 × 0.05 = 3.5% of names get one. A name never gets both.
NameParts RandomName(Rng &rng, bool male)
{
    NameParts n;
    // The table sizes are cast to uint32_t for Below, whose result indexes the table directly. The
    // sex only picks which given-name table is used.
    n.first = male ? kMale[rng.Below(uint32_t(std::size(kMale)))] : kFemale[rng.Below(uint32_t(std::size(kFemale)))];
    n.last = kSurnames[rng.Below(uint32_t(std::size(kSurnames)))];
    if (rng.Chance(0.3)) {
        // This gives one capital letter from A to Z and a period, such as "K.". Full then puts it
        // between the given name and the surname.
        n.middle = std::string(1, char('A' + rng.Below(26))) + ".";
    } else if (rng.Chance(0.05)) {
        // The second surname is drawn on its own from the same table, so it can repeat the first,
        // as in "Smith-Smith". Names such as "van der Berg" keep their inner spaces.
        n.last += std::string("-") + kSurnames[rng.Below(uint32_t(std::size(kSurnames)))];
    }
    return n;
}

// A two-word given name such as "Mary Ann" stays as drawn. The result is "Mary Ann K. Smith" with
// an initial and "Mary Ann Smith" without one.
std::string NameParts::Full() const
{
    // An empty middle is skipped, so there is never a double space between the given name and the
    // surname.
    return middle.empty() ? first + " " + last : first + " " + middle + " " + last;
}

}  // namespace qvrsim
