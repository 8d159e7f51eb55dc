"""helixfold serve: the JSON API against the commands themselves, its refusals, and the page
in a real browser (headless Chromium through Selenium, where they are installed)."""

import json
import os
import re
import shutil
import subprocess
import time
import urllib.error
import urllib.request

import pytest

HELIXFOLD = os.environ["HELIXFOLD"]
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def start(*options):
    server = subprocess.Popen([HELIXFOLD, "serve", "--port", "0", *options],
                              stderr=subprocess.PIPE, text=True)
    line = server.stderr.readline()
    found = re.search(r"http://127\.0\.0\.1:([0-9]+)/", line)
    assert found, line
    return server, f"http://127.0.0.1:{found.group(1)}"


@pytest.fixture(scope="module")
def server():
    process, url = start("--max-records", "20", "--max-length", "300", "--max-request", "20000",
                         "--job-time", "2")
    yield url
    process.kill()
    process.wait()


def post(url, path, body):
    data = body if isinstance(body, bytes) else json.dumps(body).encode()
    request = urllib.request.Request(url + path, data=data, method="POST",
                                     headers={"Content-Type": "application/json"})
    try:
        with OPENER.open(request, timeout=30) as response:
            return response.status, json.loads(response.read())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read())


def command(*args, records):
    done = subprocess.run([HELIXFOLD, *args, "--format", "json"], input="\n".join(records) + "\n",
                          capture_output=True, text=True, check=False)
    return [json.loads(line) for line in done.stdout.splitlines()], done.stderr


@pytest.mark.parametrize("name, options, args, records", [
    ("mfe", {"temperature": 45, "conc": 1e-6}, ["-T", "45", "--conc", "1e-6"],
     ["GGTCAGAACTGA&TCAGTTCTGACC", "ACGTACGTAGCATCGATCGA"]),
    ("subopt", {"n": 3, "rna": True}, ["-n", "3", "--rna"], ["GCATGCAAGT&ACTTGCATGC"]),
    ("eval", {}, [], ["GGTCAGAACTGA&TCAGTTCTGACC\n((((((((((((&))))))))))))"]),
    ("tm", {"na": 0.5}, ["--na", "0.5"], ["GGTCAGAACTGA"]),
    ("crosstalk", {"top": 2, "mode": "word-word"}, ["--top", "2", "--mode", "word-word"],
     ["GGTCAGAACTGA", "GACAATCGACAG", "TTGCGGGTAGTT"]),
    ("pf", {"probabilities": True, "sample": 2, "seed": 7, "conc": "1e-6,1e-6"},
     ["--probabilities", "--sample", "2", "--seed", "7", "--conc", "1e-6,1e-6"],
     ["GCATGCAAGT&ACTTGCATGC"]),
])
def test_each_result_is_what_the_command_prints(server, name, options, args, records):
    status, body = post(server, "/api/" + name, {"records": records, "options": options})
    assert status == 200, body
    expected, _ = command(name, *args, records=records)
    assert body["results"] == expected
    assert body["errors"] == []


def test_drawings_come_beside_the_results(server):
    status, body = post(server, "/api/pf", {"records": ["GCATGCAAGT&ACTTGCATGC"],
                                            "options": {"probabilities": True}})
    assert status == 200
    drawing = body["drawings"][0]
    assert drawing["structure"].count('class="base"') == 20
    assert 'class="probability"' in drawing["dotplot"]
    status, body = post(server, "/api/crosstalk", {"records": ["GGTCAGAACTGA", "GACAATCGACAG"]})
    assert body["drawings"][0]["heatmap"].count('class="cell"') == 4


def test_design_runs_within_the_servers_time(server):
    status, body = post(server, "/api/design", {"records": [], "options": {
        "count": 3, "length": 10, "time": 0.5, "max-offtarget": -0.1}})
    assert status == 200, body
    assert body["errors"] == []
    assert len([r for r in body["results"] if not r.get("summary")]) == 3
    assert body["results"][-1]["summary"] is True
    status, body = post(server, "/api/design", {"records": [], "options": {"count": 3, "length": 10,
                                                                         "time": 100}})
    assert status == 422 and "at most" in body["error"]


def test_bad_records_are_errors_naming_the_record(server):
    status, body = post(server, "/api/mfe", {"records": ["GGTCAGAACTGA&TCAGTTCTGACC", "GCXA"]})
    assert status == 200
    assert len(body["results"]) == 1
    assert body["errors"][0]["record"] == 2
    assert "X found" in body["errors"][0]["error"]


@pytest.mark.parametrize("path, body, status, message", [
    ("/api/mfe", b"nonsense", 400, "not JSON"),
    ("/api/mfe", {"records": "GCAT"}, 400, "array"),
    ("/api/mfe", {"records": ["GC"] * 21}, 413, "at most 20"),
    ("/api/mfe", {"records": ["A" * 301]}, 413, "at most 300"),
    ("/api/mfe", {"records": ["GCAT"], "options": {"output": "/tmp/x"}}, 422, "no option"),
    ("/api/pf", {"records": ["GCAT"], "options": {"dotplot": "/etc/x"}}, 422, "no option"),
    ("/api/mfe", {"records": ["GCAT"], "options": {"temperature": "--threads"}}, 422, "not a value"),
    ("/api/mfe", {"records": ["GCAT"], "options": {"temperature": 500}}, 422, "must be from 0 to 100"),
    ("/api/pf", {"records": ["GCAT"], "options": {"probabilities": 1}}, 422, "switch"),
    ("/api/nothing", {"records": []}, 404, "no such"),
    ("/api/mfe", b"x" * 30000, 413, "larger than"),
])
def test_refusals_are_json_and_the_server_goes_on(server, path, body, status, message):
    got, answer = post(server, path, body)
    assert got == status
    assert message in answer["error"]
    assert post(server, "/api/tm", {"records": ["GGTCAGAACTGA"]})[0] == 200


def test_a_job_past_its_time_is_stopped():
    process, url = start("--job-time", "0.3", "--max-length", "2000")
    try:
        strand = "ACGT" * 150
        status, body = post(url, "/api/pf", {"records": [strand + "&" + strand],
                                             "options": {"probabilities": True}})
        assert status == 503 and "stopped" in body["error"]
        assert post(url, "/api/tm", {"records": ["GGTCAGAACTGA"]})[0] == 200
    finally:
        process.kill()
        process.wait()


def browser():
    # Continuous integration installs the browser: there, its absence is a failure.
    missing = pytest.fail if os.environ.get("CI") else pytest.skip
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        missing("python3-selenium is not installed")
    chromium = shutil.which("chromium") or os.environ.get("CHROMIUM")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        missing("chromium and chromedriver are not installed")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(executable_path=driver), options=options)


def test_the_page_checks_a_word_set_and_folds_a_pair(server):
    driver = browser()
    try:
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
        driver.get(server + "/")
        driver.find_element(By.ID, "check-words").click()
        wait = WebDriverWait(driver, 30)
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#word-table tbody tr")) == 3
                   or d.find_element(By.ID, "words-error").text)
        assert driver.find_element(By.ID, "words-error").text == ""
        rows = driver.find_elements(By.CSS_SELECTOR, "#word-table tbody tr")
        expected, _ = command("tm", records=["GGTCAGAACTGA"])
        first = [c.text for c in rows[0].find_elements(By.TAG_NAME, "td")]
        assert first[0] == "GGTCAGAACTGA"
        assert first[1] == f"{expected[0]['Tm']:.2f}"
        assert driver.find_elements(By.CSS_SELECTOR, "#heatmap svg rect")
        assert len(driver.find_elements(By.CSS_SELECTOR, "#pair-table tbody tr")) > 0

        driver.find_element(By.ID, "show-tube").click()
        driver.find_element(By.ID, "tube-run").click()
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#tube-table tbody tr")) == 5
                   or d.find_element(By.ID, "tube-error").text)
        assert driver.find_element(By.ID, "tube-error").text == ""
        pf, _ = command("pf", "--conc", "1e-6,1e-6", records=["GGTCAGAACTGA&TCAGTTCTGACC"])
        tube = [[c.text for c in r.find_elements(By.TAG_NAME, "td")]
                for r in driver.find_elements(By.CSS_SELECTOR, "#tube-table tbody tr")]
        assert tube[2][0] == "A+B"
        assert float(tube[2][1]) == pytest.approx(pf[0]["conc_AB"], rel=1e-4)

        driver.find_element(By.ID, "show-pair").click()
        driver.find_element(By.ID, "fold").click()
        wait.until(lambda d: d.find_element(By.ID, "mfe-dg").text != ""
                   or d.find_element(By.ID, "pair-error").text)
        assert driver.find_element(By.ID, "pair-error").text == ""
        mfe, _ = command("mfe", records=["GCATGCAAGT&ACTTGCATGC"])
        assert driver.find_element(By.ID, "mfe-dg").text == f"{mfe[0]['dG']:.2f}"
        assert mfe[0]["structure"] in driver.find_element(By.ID, "mfe-structure").text
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#melt svg polyline")
                   or d.find_element(By.ID, "pair-error").text)
        assert driver.find_element(By.ID, "pair-error").text == ""
        assert driver.find_elements(By.CSS_SELECTOR, "#dotplot svg rect")
        # One circle per base in the drawing of the structure.
        assert len(driver.find_elements(By.CSS_SELECTOR, "#structure svg circle.base")) == 20
        melt, _ = command("melt", "--midpoint", "--from", "20", "--to", "90", "--step", "2",
                          records=["GCATGCAAGT&ACTTGCATGC"])
        assert driver.find_element(By.ID, "melt-midpoint").text == f"{melt[0]['midpoint']:.2f}"
    finally:
        driver.quit()


def test_the_page_designs_a_word_set(server):
    driver = browser()
    try:
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
        driver.get(server + "/")
        driver.find_element(By.ID, "show-design").click()
        for field, value in (("design-count", "4"), ("design-length", "10"), ("design-time", "1")):
            box = driver.find_element(By.ID, field)
            box.clear()
            box.send_keys(value)
        driver.find_element(By.ID, "design-run-button").click()
        WebDriverWait(driver, 30).until(
            lambda d: d.find_element(By.ID, "design-summary").text
            or d.find_element(By.ID, "design-error").text)
        assert driver.find_element(By.ID, "design-error").text == ""
        rows = driver.find_elements(By.CSS_SELECTOR, "#design-table tbody tr")
        assert len(rows) == 4
        words = [r.find_elements(By.TAG_NAME, "td")[1].text for r in rows]
        assert all(len(w) == 10 for w in words)
        assert "count met" in driver.find_element(By.ID, "design-summary").text
    finally:
        driver.quit()
